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

// Creates the plain control of `def` on `dialog` under the template's id (push button, static,
// group box, one-line edit, drop-down list, check box), hidden when the template hides it; its
// labels follow the look. Null for the kinds that need a control of their own.
wxWindow* CreateTemplateControl(wxWindow* dialog, const DialogControlDef& def);

// Where `def` lies in `dialog`, in pixels.
wxRect TemplateRect(wxWindow* dialog, const DialogControlDef& def);

// Makes room for the texts of the current language: every shown label, button, radio button and
// check box of the template grows to its best width; a control it then reaches on its row moves
// right by as much (keeping the template's gap, and pushing those after it), a group box grows
// around what it holds, and the client area around everything, with the template's right margin.
void FitTemplateTexts(wxWindow* dialog, const DialogTemplateDef& tpl);
