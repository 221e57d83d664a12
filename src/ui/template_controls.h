// Controls of the smaller dialogs' templates, made at their template places.
#pragma once

#include "main_dialog_template.h"

#include <wx/gdicmn.h>

class wxDialog;
class wxWindow;

// Creates the window of `dialog` under `parent` with the template's caption, a caption bar, system
// menu and close box, and its client area at the template's size in dialog units; false when
// the window cannot be made.
bool CreateTemplateWindow(wxDialog* dialog, wxWindow* parent, const DialogTemplateDef& tpl);

// Where `def` lies in `dialog`, in pixels.
wxRect TemplateRect(wxWindow* dialog, const DialogControlDef& def);

// Makes the control of `def` on `dialog` at `rect` under the template's id (a negative id takes
// any): push or radio button, static label or picture, group box, edit, report list, trackbar,
// check box, drop-down list (as high as its font needs). It only creates the control; null for
// a kind that needs a control of its own.
wxWindow* MakeTemplateControl(wxWindow* dialog, const DialogControlDef& def, const wxRect& rect);

// Whether FinishTemplateControl leaves a control's template size as its minimum size (as wx sets
// it) or clears it, so that the best size is what the control's text needs.
enum class TemplateMinSize { Keep, Clear };

// Finishes the control made for `def`, by MakeTemplateControl or by a dialog of its own: labels,
// group boxes, check boxes and radio buttons follow the look; the template's default button
// becomes the default; hidden when the template hides it.
void FinishTemplateControl(wxWindow* window, const DialogControlDef& def, TemplateMinSize minSize);

// Makes and finishes the control of `def` at its template place, clearing its minimum size; null
// for the kinds MakeTemplateControl leaves out.
wxWindow* CreateTemplateControl(wxWindow* dialog, const DialogControlDef& def);

// Makes room for the texts of the current language: every shown label, button, radio button and
// check box of the template grows to its best width; a control it then reaches on its row moves
// right by as much (keeping the template's gap, and pushing those after it), a group box grows
// around what it holds, and the client area around everything, with the template's right margin.
void FitTemplateTexts(wxWindow* dialog, const DialogTemplateDef& tpl);
