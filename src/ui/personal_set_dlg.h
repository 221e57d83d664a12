// The Personal Set dialog: one task's source, target, profile, and its own parameters.
#pragma once

#include <memory>
#include <wx/dialog.h>
#include <wx/string.h>

class CCorvaneDlg;
class CFolderEdit;
struct CMpegStructs;
struct CTaskItem;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxPropertyGridEvent;
class wxPropertyGridManager;
class wxStaticText;

// The check box, the profile box and the property list change the task at once; Ok stores the
// source, and for a task with settings of its own the target, profile and extension; Cancel
// undoes nothing. The dialog holds the task, so a task deleted meanwhile stays alive (and its own
// tree with it) until the dialog lets go; Ok then stores nothing.
class CPersonalSetDlg : public wxDialog {
  public:
    // Builds the dialog object on template 135; the window comes with DoModal.
    explicit CPersonalSetDlg(wxWindow* parent = nullptr);
    ~CPersonalSetDlg() override;

    // Creates the window, initialises it and runs it modally: IDOK after Ok, IDCANCEL otherwise.
    int DoModal();

    void DoDataExchange();
    bool OnInitDialog();
    // Fills the controls from the task and rebuilds its paths; false when the output folder
    // cannot be made.
    bool LoadTaskSettings();
    // Fills the profile box from "profile.ini" at `iniPath`. Always true.
    bool LoadProfileList(const wxString& iniPath);
    void ApplyLanguage();

    void OnUseGlobalSetting();
    void OnSelchangeProfile();
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnButtonOk();
    void OnOpenSource();

    CFolderEdit* m_edTarget = nullptr;     // 1002
    CFolderEdit* m_edSource = nullptr;     // 1000
    wxChoice* m_cbProfile = nullptr;       // 1004
    wxCheckBox* m_chkUseGlobal = nullptr;  // 1137
    wxStaticText* m_stcPropArea = nullptr; // 1010, hidden: places the list
    CCorvaneDlg* m_pMainDlg = nullptr;     // set by the caller
    wxPropertyGridManager* m_wndPropList = nullptr;
    CMpegStructs* m_pGlobalRoot = nullptr; // the current profile's root; set by the caller
    int m_nTaskId = 0;                     // set by the caller; its low 16 bits are the task's key
    std::shared_ptr<CTaskItem> m_pTask;    // the task, found by OnInitDialog
    wxString m_strOutDir;
    wxString m_strTargetExt;

    wxButton* GetOkButton() const { return m_btnOk; }
    wxButton* GetCancelButton() const { return m_btnCancel; }

  private:
    bool CreateFromTemplate();
    // Enables the target edit and the profile box for a task with settings of its own and sets
    // the check box.
    void ShowFollowing(bool follows);
    // The task is still the one in the map under its id: its row has not been deleted.
    bool TaskIsListed() const;

    wxWindow* m_pParentWnd = nullptr;
    wxButton* m_btnOk = nullptr;     // 1020
    wxButton* m_btnCancel = nullptr; // 2
    wxButton* m_btnOpen = nullptr;   // 1011, hidden
};
