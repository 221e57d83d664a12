// The Option Page dialog (template 140).
#include "option_page_dlg.h"

#include "dialog_templates.h"
#include "msgbox.h"
#include "startup.h"
#include "utils.h"

#include <vector>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {
// The control ids of template 140 that the methods below look up with GetDlgItem.
constexpr int kPathEditId = 1027;
constexpr int kSelectId = 1028;
constexpr int kOkId = 1067;
constexpr int kSelectAllId = 1068;
constexpr int kClearAllId = 1203;
constexpr int kAssocListId = 1202;

// The radio buttons and the priority levels they choose: normal, high, real time, idle.
struct PriorityRadio {
    int id;
    int level;
};
// OnInitDialog takes the last entry, 1032, as the group's last button. Choosing any of these
// buttons writes its level into m_nLevel, which OnOK saves.
const PriorityRadio kPriorityRadios[] = {{1031, 0}, {1030, 1}, {1029, 2}, {1032, 3}};

// Returns an empty text when the user cancels, and OnSelectFolder takes that as no change.
wxString ChooseFolderWithDialog(wxWindow* parent, const wxString& title) {
    wxDirDialog dialog(parent, title, wxString(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return {};
    return dialog.GetPath();
}

// The chooser that OnSelectFolder calls. SetFolderChooserForTesting replaces it, and passing null
// puts the desktop dialog back.
COptionPageDlg::FolderChooser g_folderChooser = ChooseFolderWithDialog;
} // namespace

COptionPageDlg::COptionPageDlg(wxWindow* parent) : CTemplateDialog(GetOptionPageTemplate(), parent) {}

COptionPageDlg::~COptionPageDlg() = default;

// Looks the two controls up again on every call, so it works before the member pointers are set.
// ChangeValue shows m_strPath without sending a text-change event.
void COptionPageDlg::DoDataExchange(bool save) {
    m_lstAssoc = dynamic_cast<wxListCtrl*>(GetDlgItem(kAssocListId));
    m_edPath = dynamic_cast<wxTextCtrl*>(GetDlgItem(kPathEditId));
    if (save)
        m_strPath = m_edPath->GetValue();
    else
        m_edPath->ChangeValue(m_strPath);
}

bool COptionPageDlg::OnInitDialog() {
    // This first call only fetches the control pointers. The settings overwrite m_strPath below.
    DoDataExchange(true);
    m_lstAssoc->SetSingleStyle(wxLC_SINGLE_SEL, false);
    m_lstAssoc->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 15 * GetCharWidth());

    // GTK always selects one radio button of a group; a hidden last member of the group takes
    // that selection, so the dialog opens with none of the four selected.
    wxWindow* lastRadio = GetDlgItem(kPriorityRadios[3].id);
    // It is created zero-sized at the last button's position and moved after it in the tab order.
    auto* none = new wxRadioButton(this, wxID_ANY, wxString(), lastRadio->GetPosition(), wxSize(0, 0));
    none->MoveAfterInTabOrder(lastRadio);
    none->Hide();
    none->SetValue(true);
    for (const PriorityRadio& radio : kPriorityRadios)
        GetDlgItem(radio.id)->Bind(wxEVT_RADIOBUTTON,
                                   [this, level = radio.level](wxCommandEvent&) { m_nLevel = level; });
    GetDlgItem(kSelectId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFolder(); });
    GetDlgItem(kOkId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); });
    GetDlgItem(kSelectAllId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectAll(); });
    GetDlgItem(kClearAllId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClearAll(); });
    // Skip lets the focus change continue as usual before the path is checked.
    m_edPath->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnKillFocusPath();
    });

    // Both values come from the settings. DoDataExchange(false) then shows the path in the edit.
    m_strPath = g_SystemSettings.GetSavedPath();
    m_nLevel = g_SystemSettings.GetProcessLevel();
    DoDataExchange(false);

    ApplyLanguage();

    // The patterns of the open dialog's first entry, "Supported Files".
    const wxString patterns =
        g_pszOpenFilter && g_pszOpenFilter[0] ? wxString(g_pszOpenFilter[1]) : wxString();
    // The old association text is trimmed at both ends before the rows are matched against it.
    FillAssociationList(patterns, g_SystemSettings.GetOldAssociation().Strip(wxString::both));
    return true;
}

void COptionPageDlg::ApplyLanguage() {
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    static const struct {
        int id;
        const char* key;
    } kTexts[] = {
        {1174, "@88"}, {1028, "@89"}, {1158, "@90"}, {1031, "@93"},  {1030, "@92"},  {1029, "@91"},
        {1032, "@94"}, {1067, "@44"}, {2, "@62"},    {1200, "@156"}, {1068, "@157"}, {1203, "@158"},
    };
    for (const auto& t : kTexts)
        SetDlgItemText(t.id, lang.Lookup(t.key));
    SetTitle(lang.Lookup("@99"));
}

// Example: the patterns "*.avi;*.mpg" with the old association ".avi" give two rows. Only *.avi is
// ticked, because its text from the first dot, ".avi", occurs in the old association. A piece with
// no dot is never ticked.
void COptionPageDlg::FillAssociationList(const wxString& patterns, const wxString& oldAssociation) {
    if (patterns.empty()) return;
    std::vector<wxString> pieces;
    SplitString(patterns, &pieces, ";", false);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const long row = m_lstAssoc->InsertItem(static_cast<long>(i), pieces[i]);
        const int dot = pieces[i].Find('.');
        const wxString ext = dot == wxNOT_FOUND ? wxString() : pieces[i].Mid(dot);
        if (!ext.empty() && oldAssociation.Find(ext) != wxNOT_FOUND) m_lstAssoc->CheckItem(row, true);
    }
}

// Ticks every row of the association list.
void COptionPageDlg::OnSelectAll() {
    for (int row = 0; row < m_lstAssoc->GetItemCount(); ++row)
        m_lstAssoc->CheckItem(row, true);
}

// Clears the tick on every row of the association list.
void COptionPageDlg::OnClearAll() {
    for (int row = 0; row < m_lstAssoc->GetItemCount(); ++row)
        m_lstAssoc->CheckItem(row, false);
}

void COptionPageDlg::OnSelectFolder() {
    // The title comes from the language table. An empty result leaves both m_strPath and the edit
    // unchanged.
    const wxString folder = g_folderChooser(this, g_SystemSettings.m_LangTable.Lookup("@109"));
    if (folder.empty()) return;
    m_strPath = folder;
    DoDataExchange(false);
}

void COptionPageDlg::OnKillFocusPath() {
    // The message boxes below take the focus away again: that is not a new leave.
    if (m_bCheckingPath) return;
    // An empty path is no default folder yet: there is nothing to make or to complain about.
    const wxString path = m_edPath->GetValue();
    if (path.empty()) return;
    // The flag stays set until the posted call runs, so focus changes caused by the message box
    // are ignored.
    m_bCheckingPath = true;
    // An empty result means the folder could not be made. Otherwise the folder is saved at once,
    // without waiting for OK.
    const wxString folder = CreateFolderPath(path);
    if (folder.empty()) {
        AppMessageBox(g_SystemSettings.m_LangTable.Lookup("@12"), MB_OK);
        // Posted: the focus is still on its way to the other control while this runs.
        CallAfter([this] {
            m_edPath->SelectAll();
            m_edPath->ShowPosition(0);
            m_edPath->SetFocus();
            m_bCheckingPath = false;
        });
        return;
    }
    g_SystemSettings.SetSavedPath(folder);
    m_bCheckingPath = false;
}

void COptionPageDlg::OnOK() {
    // Reads the edit once more, so a path typed without leaving the edit is still taken.
    DoDataExchange(true);
    // A setting is written only when its value differs from the stored one.
    if (m_strPath != g_SystemSettings.GetSavedPath()) g_SystemSettings.SetSavedPath(m_strPath);
    if (m_nLevel != g_SystemSettings.GetProcessLevel()) g_SystemSettings.SetProcessLevel(m_nLevel);
    EndModal(IDOK);
}

// Returns the previous chooser, so a test can put it back afterwards.
COptionPageDlg::FolderChooser COptionPageDlg::SetFolderChooserForTesting(FolderChooser chooser) {
    FolderChooser previous = g_folderChooser;
    g_folderChooser = chooser ? chooser : ChooseFolderWithDialog;
    return previous;
}
