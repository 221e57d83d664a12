// The Convert Info dialog (template 179): a read-only look at why the encoder failed.
#include "convert_info_dlg.h"

#include "msgbox.h"
#include "startup.h"
#include "work_area.h"

#include <wx/button.h>
#include <wx/textctrl.h>

namespace {
constexpr int kEmailToId = 1068;
constexpr int kOutputEditId = 1078;

// Template 179, in dialog units.
constexpr int kTemplateWidth = 244;
constexpr int kTemplateHeight = 120;

struct InfoControl {
    int id;
    const char* text;
    int x, y, cx, cy;
    bool shown;
};
const InfoControl kEmailTo{kEmailToId, "Email To", 130, 100, 48, 14, false};
const InfoControl kCancel{2, "Cancle", 192, 100, 48, 14, true};
const InfoControl kOutputEdit{kOutputEditId, "", 4, 4, 234, 90, true};
} // namespace

CConvertInfoDlg::CConvertInfoDlg(wxWindow* parent) : m_pParentWnd(parent) {}

CConvertInfoDlg::~CConvertInfoDlg() = default;

bool CConvertInfoDlg::CreateFromTemplate() {
    if (GetHandle()) return true;
    if (!wxDialog::Create(m_pParentWnd, wxID_ANY, "Convert Info", wxDefaultPosition, wxDefaultSize,
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
        return false;
    SetClientSize(ConvertDialogToPixels(wxSize(kTemplateWidth, kTemplateHeight)));

    auto place = [this](const InfoControl& c) {
        return std::make_pair(ConvertDialogToPixels(wxPoint(c.x, c.y)),
                              ConvertDialogToPixels(wxSize(c.cx, c.cy)));
    };
    // In the template's order, which is the tab order: the hidden Email To, Cancel, then the edit,
    // which keeps what the user types only until the dialog closes.
    auto [mailPos, mailSize] = place(kEmailTo);
    m_btnEmailTo = new wxButton(this, kEmailToId, wxString::FromUTF8(kEmailTo.text), mailPos, mailSize);
    m_btnEmailTo->Show(kEmailTo.shown);
    auto [cancelPos, cancelSize] = place(kCancel);
    // The template's own id, not the stock one: a stock button shows its stock text in place of
    // an empty one, and a missing language key must leave it empty.
    m_btnCancel = new wxButton(this, kCancel.id, wxString::FromUTF8(kCancel.text), cancelPos, cancelSize);
    auto [editPos, editSize] = place(kOutputEdit);
    m_edOutput = new wxTextCtrl(this, kOutputEditId, wxString(), editPos, editSize,
                                wxTE_MULTILINE | wxTE_PROCESS_ENTER | wxVSCROLL | wxBORDER_SUNKEN);

    m_btnEmailTo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEmailTo(); });
    m_btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    SetEscapeId(kCancel.id);
    return true;
}

int CConvertInfoDlg::DoModal() {
    if (!CreateFromTemplate()) return IDCANCEL;
    OnInitDialog();
    CentreOverOwner(this);
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CConvertInfoDlg::OnInitDialog() {
    DoDataExchange();
    m_edOutput->ChangeValue(m_strOutput);
    // A key the language file lacks leaves the text empty.
    m_btnCancel->SetLabel(g_SystemSettings.m_LangTable.Lookup("@62"));
    SetTitle(g_SystemSettings.m_LangTable.Lookup("@96"));
    m_btnCancel->SetFocus();
    return true;
}

void CConvertInfoDlg::OnEmailTo() {
    // Nothing is mailed: the button only closes the dialog, as OK would.
    EndModal(wxID_OK);
}
