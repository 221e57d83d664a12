// The parameter grid dialog: the current profile's parameters in one large property list.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

struct CMpegStructs;
class wxButton;
class wxPropertyGridEvent;
class wxPropertyGridManager;
class wxStaticText;

class CParamGridDlg : public wxDialog {
  public:
    // Builds the dialog object on template 162 with no tree and an empty caption; the window
    // comes with DoModal.
    explicit CParamGridDlg(wxWindow* parent = nullptr);
    ~CParamGridDlg() override;

    // Creates the window, initialises it and runs it modally: IDOK after OK, IDCANCEL after
    // Escape or the close box. Edits stay in the tree either way.
    int DoModal();

    void DoDataExchange();
    bool OnInitDialog();
    void CreatePropList();
    void FillPropList();
    void OnPropertyChanged(wxPropertyGridEvent& event);

    wxStaticText* m_wndPropArea = nullptr;          // 1010, hidden: places the list
    CMpegStructs* m_pRoot = nullptr;                // set by the caller; not owned
    wxString m_strCaption;                          // set by the caller
    wxPropertyGridManager* m_wndPropList = nullptr; // created over m_wndPropArea

    wxButton* GetOkButton() const { return m_btnOk; }

  private:
    bool CreateFromTemplate();

    wxWindow* m_pParentWnd = nullptr;
    wxButton* m_btnOk = nullptr;     // 1
    wxButton* m_btnCancel = nullptr; // 2, hidden
};
