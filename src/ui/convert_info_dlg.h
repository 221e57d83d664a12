// The Convert Info dialog: shows the head of the encoder's output for a task that failed.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxButton;
class wxTextCtrl;

class CConvertInfoDlg : public wxDialog {
  public:
    // Builds the dialog object on template 179; the window comes with DoModal.
    explicit CConvertInfoDlg(wxWindow* parent = nullptr);
    ~CConvertInfoDlg() override;

    // Creates the window, initialises it and runs it modally; the end code (IDOK after the
    // hidden Email To button, IDCANCEL otherwise), which callers may ignore.
    int DoModal();

    void DoDataExchange() {}
    bool OnInitDialog();
    void OnEmailTo();

    // Set by the caller before DoModal.
    wxString m_strSource;  // the failed task's input path; shown nowhere
    wxString m_strOutput;  // the head of the encoder's output, shown in the edit
    wxString m_strCmdLine; // the encoder command line; shown nowhere

    // The controls, once the window exists.
    wxTextCtrl* GetOutputEdit() const { return m_edOutput; }
    wxButton* GetCancelButton() const { return m_btnCancel; }
    wxButton* GetEmailButton() const { return m_btnEmailTo; }

  private:
    bool CreateFromTemplate();

    wxWindow* m_pParentWnd = nullptr;
    wxTextCtrl* m_edOutput = nullptr; // 1078
    wxButton* m_btnCancel = nullptr;  // 2 (Cancel)
    wxButton* m_btnEmailTo = nullptr; // 1068, hidden
};
