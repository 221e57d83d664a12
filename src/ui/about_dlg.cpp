// The About dialog (template 100).
#include "about_dlg.h"

#include "dialog_templates.h"
#include "link_label.h"
#include "msgbox.h"
#include "startup.h"
#include "utils.h"

#include <wx/hyperlink.h>
#include <wx/stattext.h>

const char* const CAboutDlg::kProductVersion = "1.0";
const char* const CAboutDlg::kWebAddress = "https://clipshift.example.com/";

CAboutDlg::CAboutDlg() : CTemplateDialog(GetAboutDialogTemplate(), nullptr) {}

CAboutDlg::~CAboutDlg() = default;

wxWindow* CAboutDlg::CreateControl(const DialogControlDef& def, const wxPoint& pos, const wxSize& size) {
    const wxString text = wxString::FromUTF8(def.text);
    // Control 1004 is built as a hyperlink whose clicks go to CLinkLabel::OpenUrl.
    if (def.id == 1004) {
        auto* link =
            new wxHyperlinkCtrl(this, def.id, text, wxString(), pos, size, wxHL_ALIGN_LEFT | wxBORDER_NONE);
        // Handled here, so wx never hands the address to a browser of its choosing.
        link->Bind(wxEVT_HYPERLINK, [](wxHyperlinkEvent& event) { CLinkLabel::OpenUrl(event.GetURL(), 5); });
        return link;
    }
    // Control 1105 becomes a CLinkLabel. Every other id is built by the base dialog.
    if (def.id == 1105) return new CLinkLabel(this, def.id, text, pos, size);
    return CTemplateDialog::CreateControl(def, pos, size);
}

void CAboutDlg::DoDataExchange() {
    // dynamic_cast gives null for a missing control or one of another type. OnInitDialog uses
    // these two pointers unchecked, so the template must supply both as these types.
    m_btnSiteLink = dynamic_cast<wxHyperlinkCtrl*>(GetDlgItem(1004));
    m_wndLinkLabel = dynamic_cast<CLinkLabel*>(GetDlgItem(1105));
    if (auto* version = dynamic_cast<wxStaticText*>(GetDlgItem(1104))) version->SetLabelText(m_strVersion);
}

bool CAboutDlg::OnInitDialog() {
    // This first exchange fetches the controls. The second, after m_strVersion is formatted,
    // pushes the version text into control 1104.
    DoDataExchange();
    CLangTable& lang = g_SystemSettings.m_LangTable;
    m_btnSiteLink->SetURL(kWebAddress);
    m_wndLinkLabel->SetUnderlineMode(1);
    const wxString caption = FormatStrings(lang.Lookup("@104"), {g_strProductTitle});
    // An empty caption leaves the template's title in place.
    if (!caption.empty()) SetTitle(caption);
    m_strVersion = FormatStrings(lang.Lookup("@105"), {g_strProductTitle, kProductVersion});
    DoDataExchange();
    SetDlgItemText(IDOK, lang.Lookup("@44"));
    return true;
}
