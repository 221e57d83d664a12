// The About dialog: the product's title and version and a link to its web site.
#pragma once

#include "template_dialog.h"

class CLinkLabel;
class wxHyperlinkCtrl;

class CAboutDlg : public CTemplateDialog {
  public:
    // Template 100, no parent.
    CAboutDlg();
    ~CAboutDlg() override;

    void DoDataExchange();
    bool OnInitDialog() override;

    // The product values the dialog shows and opens.
    static const char* const kProductVersion;
    static const char* const kWebAddress;

    wxHyperlinkCtrl* m_btnSiteLink = nullptr; // 1004
    CLinkLabel* m_wndLinkLabel = nullptr;     // 1105, hidden
    wxString m_strVersion;                    // shown by 1104

  protected:
    wxWindow* CreateControl(const DialogControlDef& def, const wxPoint& pos, const wxSize& size) override;
};
