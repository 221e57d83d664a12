// The Option Page dialog: the default output folder, the encoder's priority level and the
// (hidden) list of file patterns with ticks for the associated ones.
#pragma once

#include "template_dialog.h"

#include <wx/string.h>

class wxListCtrl;
class wxTextCtrl;

class COptionPageDlg : public CTemplateDialog {
  public:
    // Template 140.
    explicit COptionPageDlg(wxWindow* parent = nullptr);
    ~COptionPageDlg() override;

    void DoDataExchange(bool save);
    bool OnInitDialog() override;
    void ApplyLanguage();
    void FillAssociationList(const wxString& patterns, const wxString& oldAssociation);

    void OnSelectFolder();
    void OnKillFocusPath();
    void OnSelectAll();
    void OnClearAll();
    void OnOK();

    wxListCtrl* m_lstAssoc = nullptr; // 1202, hidden
    wxTextCtrl* m_edPath = nullptr;   // 1027
    wxString m_strPath;
    int m_nLevel = -1;

    // The folder browser used by OnSelectFolder: returns the chosen folder or an empty text.
    // Tests put their own in place of the desktop's dialog.
    using FolderChooser = wxString (*)(wxWindow* parent, const wxString& title);
    static FolderChooser SetFolderChooserForTesting(FolderChooser chooser);

  private:
    bool m_bCheckingPath = false;
};
