// The File Property dialog: what a fresh probe learns about one task's input file.
#pragma once

#include "template_dialog.h"

#include <wx/string.h>

class wxSlider;
class wxTextCtrl;

class CFilePropertyDlg : public CTemplateDialog {
  public:
    // Template 142, no parent.
    CFilePropertyDlg();
    ~CFilePropertyDlg() override;

    void DoDataExchange();
    bool OnInitDialog() override;

    // The hidden start-second controls and Play.
    void OnHScroll();
    void OnChangeStartTime();
    void OnPlay();

    wxString m_strFile;
    wxSlider* m_wndStartSlider = nullptr; // 1055, hidden
    wxTextCtrl* m_edStartTime = nullptr;  // 1056, hidden
    wxTextCtrl* m_edInfo = nullptr;       // 1053
    int m_nTaskId = 0;                    // set before DoModal; its low 16 bits are the task id

    // The information text for the record's values (the template's format, every blank kept).
    static wxString FormatInfo(const wxString& title, const wxString& folder, const wxString& size,
                               const struct CFileInfo& info);

  private:
    // Runs the probe on a worker while this thread keeps the windows painting (input is held
    // off), for as long as the probe lives; its report.
    static wxString ProbeWhileItLives(const wxString& path);
};
