// A modal dialog whose window and controls come from a dialog template table.
#pragma once

#include <wx/dialog.h>

struct DialogControlDef;
struct DialogTemplateDef;

// The secondary dialogs' common frame: the object is built without a window; DoModal creates the
// window and every control of the template in template (tab) order, hides the controls the
// template leaves hidden, runs OnInitDialog and shows the dialog modally. Buttons 1 (OK) and
// 2 (Cancel) end it with IDOK and IDCANCEL; Esc and the close box act as button 2. The dialog's
// face, labels and radio buttons follow the current look.
class CTemplateDialog : public wxDialog {
  public:
    CTemplateDialog(const DialogTemplateDef& tpl, wxWindow* parent);
    ~CTemplateDialog() override;

    // Creates the window when needed, initialises it and runs it modally; the end code.
    int DoModal();

    // Creates the window and its controls without showing it (tests and DoModal).
    bool CreateFromTemplate();

    virtual bool OnInitDialog() { return true; }

    // The control with template id `id`, or null.
    wxWindow* GetDlgItem(int id) const;

  protected:
    // Makes the control of one template row; the standard control for its kind unless a dialog
    // has its own for that id.
    virtual wxWindow* CreateControl(const DialogControlDef& def, const wxPoint& pos, const wxSize& size);

    // Sets a control's text (a button, label or edit); nothing for a missing control.
    void SetDlgItemText(int id, const wxString& text);

  private:
    const DialogTemplateDef& m_template;
    wxWindow* m_pParentWnd;
};
