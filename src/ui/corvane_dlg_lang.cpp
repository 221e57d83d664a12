// The main dialog in the current language: control texts, tooltips, column titles, status panes,
// menus, and the seven language commands.
#include "corvane_dlg.h"

#include "command_ids.h"
#include "folder_edit.h"
#include "image_button.h"
#include "language_font.h"
#include "list_ctrl_ex.h"
#include "menu_bar.h"
#include "startup.h"
#include "status_bar_ex.h"

#include <wx/menu.h>

namespace {
wxString Lookup(const char* key) { return g_SystemSettings.m_LangTable.Lookup(key); }

// Popup keys by the running popup number; a popup met later keeps its text.
const char* const kPopupKeys[] = {"@119", "@124", "@130", "@132", "@166", "@136"};

struct ItemKey {
    int id;
    const char* key;
};
const ItemKey kItemKeys[] = {
    {ID_FILE_ADD, "@120"},
    {ID_VIEW_PREVIEW, "@167"},
    {ID_SAVE_TASK, "@122"},
    {ID_EDIT_PLAY, "@127"},
    {ID_EDIT_DELETE, "@126"},
    {ID_OPTIONS, "@129"},
    {ID_VIEW_PROPERTY, "@131"},
    {ID_HELP_ABOUT, "@141"},
    {ID_HELP_FEEDBACK, "@140"},
    {ID_PERSONAL_SET, "@128"},
    {ID_HELP_CONTENTS, "@137"},
    {ID_PLAY_CONVERTED_FILE, "@153"},
    {ID_ADD_CONVERTED_FILE, "@154"},
    {ID_OPEN_CONVERTED_FOLDER, "@162"},
    {ID_LANG_ENGLISH, "@133"},
    {ID_LANG_CHINESE_SIMPLIFIED, "@134"},
    {ID_LANG_JAPANESE, "@135"},
    {ID_FILE_OPEN, "@121"},
    {ID_EDIT_SELECT_ALL, "@125"},
    {ID_APP_EXIT, "@123"},
};

const char* FindItemKey(int systemId) {
    for (const ItemKey& k : kItemKeys)
        if (k.id == systemId) return k.key;
    return nullptr;
}

struct ControlText {
    const char* key;
    int id;
    bool tooltip;
};
// In the order they are applied.
const ControlText kControlTexts[] = {
    {"@21", 1068, false},   {"@22", 32778, false},  {"@23", 32773, false}, {"@24", 32791, false},
    {"@25", 32779, false},  {"@26", 32781, false},  {"@27", 57665, false}, {"@29", 1048, false},
    {"@30", 1049, false},   {"@32", 1039, false},   {"@34", 1045, true},   {"@35", 1204, true},
    {"@146", 1189, false},  {"@148", 1178, false},  {"@149", 1179, false}, {"@150", 1186, true},
    {"@159", 1194, true},   {"@160", 1195, true},   {"@161", 1192, true},  {"@53", 1183, true},
    {"@54", 1184, true},
};

const char* const kColumnKeys[] = {"@13", "@14", "@16", "@17", "@18", "@19", "@20"};

// The language commands by language index.
const int kLanguageIds[] = {ID_LANG_ENGLISH, ID_LANG_CHINESE_SIMPLIFIED, ID_LANG_JAPANESE,
                            ID_LANG_CHINESE_TRADITIONAL, ID_LANG_FRENCH, ID_LANG_GERMAN, ID_LANG_SPANISH};

// A menu item cannot carry an empty text (wx would put a stock label in its place), so a missing
// key shows as a blank item.
wxString MenuText(const wxString& text) { return text.empty() ? wxString(" ") : text; }
} // namespace

void CCorvaneDlg::ApplyLanguage() {
    // The glyph forms first: every width measured below is measured in them.
    ApplyLanguageFont(g_SystemSettings.GetLanguageIndex());
    // A list shows the new property names from its next filling on; none is refilled here.
    BuildParamDisplayNames();

    for (const ControlText& t : kControlTexts) {
        wxWindow* window = GetDlgItem(t.id);
        if (!window) continue;
        const wxString text = Lookup(t.key);
        if (t.tooltip) {
            if (auto* button = dynamic_cast<CImageButton*>(window))
                button->SetTooltip(text);
            else
                window->SetToolTip(text);
        } else {
            window->SetLabel(text);
        }
    }

    m_wndStatusBar->SetPaneText(kMessagePane, Lookup("@106"), true);
    // The Destination's folder chooser has the same title as the Explore command's.
    m_edDestination->SetBrowseTitle(Lookup("@108"));

    SetTaskListColumnTitles();

    g_nPopupIndex = 0;
    TranslateMenu(m_menuMain.get());
    // From the bar's own popup this arrives while the popup is open: the bar takes the new texts
    // as soon as it has closed.
    BuildMenuBar();

    UpdateTitle();

    // The new texts may need more room; the layout ends by writing the count panes.
    const wxSize client = GetClientSize();
    LayoutControls(client.x, client.y);
}

int CCorvaneDlg::ColumnWidthForTitle(const wxString& title) const {
    // The header draws its title inside a margin on either side.
    return m_wndTaskList->GetTextExtent(title).x + 16;
}

void CCorvaneDlg::SetTaskListColumnTitles() {
    for (int column = 0; column < 7; ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(Lookup(kColumnKeys[column]));
        m_wndTaskList->SetColumn(column, item);
        // A column narrower than its title grows to it; a wider one keeps the user's width.
        const int needed = ColumnWidthForTitle(item.GetText());
        if (m_wndTaskList->GetColumnWidth(column) < needed) m_wndTaskList->SetColumnWidth(column, needed);
    }
}

void CCorvaneDlg::UpdateStatusPanes() {
    if (!m_wndStatusBar) return;
    if (m_nTaskCount == 0) {
        m_wndStatusBar->SetPaneText(2, Lookup("@117"), true);
        m_wndStatusBar->SetPaneText(3, Lookup("@118"), true);
    } else {
        m_wndStatusBar->SetPaneText(2, wxString::Format("%d", m_nTaskCount), true);
        m_wndStatusBar->SetPaneText(3, wxString::Format("%d", m_nSelCount), true);
    }
}

void CCorvaneDlg::TranslateMenu(wxMenu* menu) {
    if (!menu) return;
    const size_t count = menu->GetMenuItemCount();
    for (size_t pos = 0; pos < count; ++pos) {
        wxMenuItem* item = menu->FindItemByPosition(pos);
        if (!item || item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            if (g_nPopupIndex >= 0 && g_nPopupIndex <= 5) item->SetItemLabel(MenuText(Lookup(kPopupKeys[g_nPopupIndex])));
            ++g_nPopupIndex;
            TranslateMenu(item->GetSubMenu());
            continue;
        }
        if (const char* key = FindItemKey(FromWxId(item->GetId()))) item->SetItemLabel(MenuText(Lookup(key)));
    }
}

void CCorvaneDlg::ChangeLanguage(int index) {
    g_SystemSettings.SetLanguage(index);
    ApplyLanguage();
    Refresh(true);
    Update();
}

void CCorvaneDlg::OnLangEnglish() { ChangeLanguage(0); }
void CCorvaneDlg::OnLangChineseSimplified() { ChangeLanguage(1); }
void CCorvaneDlg::OnLangJapanese() { ChangeLanguage(2); }
void CCorvaneDlg::OnLangChineseTraditional() { ChangeLanguage(3); }
void CCorvaneDlg::OnLangFrench() { ChangeLanguage(4); }
void CCorvaneDlg::OnLangGerman() { ChangeLanguage(5); }
void CCorvaneDlg::OnLangSpanish() { ChangeLanguage(6); }

void CCorvaneDlg::OnUpdateLanguage(CCmdUI* pCmdUI) {
    const int current = g_SystemSettings.GetLanguageIndex();
    pCmdUI->SetCheck(current >= 0 && current < 7 && kLanguageIds[current] == pCmdUI->m_nID);
}
