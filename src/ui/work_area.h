// Windows that open inside the work area of their screen (the screen less the desktop's panels).
#pragma once

#include <wx/gdicmn.h>

class wxDialog;
class wxTopLevelWindow;
class wxWindow;

// The work area of the screen that shows `window`, or of the first screen.
wxRect GetWorkArea(const wxWindow* window);

// Fits a dialog laid out at fixed places into the work area's height: `stretch` (a list) gives up
// the pixels missing, down to a third of its height; what lies below it moves up by as much, and
// what holds it (a group box, a placeholder) shrinks with it. A dialog that fits keeps its layout.
void FitHeightToWorkArea(wxTopLevelWindow* dialog, wxWindow* stretch);

// Where a top-level window of `size` opens centred over `owner` (its frame not counted), moved
// inside the owner's work area where it would stand out of it.
wxPoint CentredOver(const wxSize& size, const wxWindow* owner);

// Centres a dialog over the window that owns it while it is modal: its parent, else the active
// window or the application's main window. A dialog without such a window opens centred on its
// screen.
void CentreOverOwner(wxDialog* dialog);
