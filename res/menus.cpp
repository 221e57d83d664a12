// Menus 128 and 105 as the program's resources, and the wx menus built from them.
#include "menus.h"

#include <vector>

#include "command_ids.h"

namespace {
using K = MenuRowKind;

// clang-format off
const MenuItemDef kMainMenu[] = {
    {K::Popup, 0, "&File", false},
        {K::Item, ID_FILE_ADD, "&Add File", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_APP_EXIT, "E&xit", false},
    {K::End, 0, "", false},
    {K::Popup, 0, "&Edit", false},
        {K::Item, ID_EDIT_SELECT_ALL, "&Select All", false},
        {K::Item, ID_EDIT_DELETE, "&Delete", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_EDIT_PLAY, "&Play", false},
        {K::Item, ID_PERSONAL_SET, "&Task Info", false},
    {K::End, 0, "", false},
    {K::Popup, 0, "&View", false},
        {K::Item, ID_VIEW_PROPERTY, "&Property", false},
        {K::Separator, 0, "", false},
        {K::Popup, 0, "&Set Language", false},
            {K::Item, ID_LANG_ENGLISH, "&English", true},
            {K::Item, ID_LANG_CHINESE_SIMPLIFIED, "&Chinese(Simplified)", true},
            {K::Item, ID_LANG_CHINESE_TRADITIONAL, "Chinese(&Traditional)", true},
            {K::Item, ID_LANG_JAPANESE, "&Japan", true},
            {K::Item, ID_LANG_GERMAN, "&German", true},
            {K::Item, ID_LANG_FRENCH, "&French", true},
            {K::Item, ID_LANG_SPANISH, "&Spanish", true},
        {K::End, 0, "", false},
        {K::Separator, 0, "", false},
        {K::Popup, 0, "&Application Look", false},
            {K::Item, ID_VIEW_APPLOOK_2000, "Office &2000", true},
            {K::Item, ID_VIEW_APPLOOK_XP, "Office &XP", true},
            {K::Item, ID_VIEW_APPLOOK_2003, "Office 200&3", true},
            {K::Item, ID_VIEW_APPLOOK_2007_BLACK, "B&lack Style", true},
            {K::Item, ID_VIEW_APPLOOK_2007_SILVER, "&Silver Style", true},
            {K::Item, ID_VIEW_APPLOOK_2007_AQUA, "&Aqua Style", true},
            {K::Item, ID_VIEW_APPLOOK_2007_BLUE, "&Blue Style", true},
        {K::End, 0, "", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_VIEW_PREVIEW, "View Preview", true},
    {K::End, 0, "", false},
    {K::Popup, 0, "&Help", false},
        {K::Item, ID_HELP_CONTENTS, "&Contents", false},
        {K::Item, ID_HELP_FEEDBACK, "&Feedback", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_HELP_ABOUT, "&About Corvane", false},
    {K::End, 0, "", false},
};

// The trailing blanks of "&Delete " and "&Open Converted Files Folder " belong to the texts.
const MenuItemDef kTaskMenu[] = {
    {K::Popup, 0, "TaskList", false},
        {K::Item, ID_FILE_ADD, "&Add file", false},
        {K::Item, ID_EDIT_DELETE, "&Delete ", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_PERSONAL_SET, "&Personal Set", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_EDIT_PLAY, "&Play", false},
        {K::Item, ID_PLAY_CONVERTED_FILE, "Play Converted File", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_OPEN_CONVERTED_FOLDER, "&Open Converted Files Folder ", false},
        {K::Separator, 0, "", false},
        {K::Item, ID_VIEW_PROPERTY, "Propert&y", false},
    {K::End, 0, "", false},
};
// clang-format on

// Appends the rows from `pos` up to the End that closes the current level to `menu`; returns the
// position after that End (or the end of the rows).
size_t AppendRows(wxMenu* menu, std::span<const MenuItemDef> rows, size_t pos) {
    // Rows are read in order. `pos` is advanced before the switch, so the End case returns the
    // position just past that End.
    while (pos < rows.size()) {
        const MenuItemDef& row = rows[pos++];
        switch (row.kind) {
        case K::End:
            return pos;
        case K::Separator:
            menu->AppendSeparator();
            break;
        case K::Item:
            // The id goes through ToWxId, because wx refuses ids of 0x7FFF and above. For example,
            // ID_FILE_ADD 32771 becomes 24579 and ID_APP_EXIT 57665 becomes 26945. Checkable rows
            // (languages, looks, View Preview) become check items; the help string is empty.
            menu->Append(ToWxId(row.id), wxString::FromUTF8(row.text), wxString(),
                         row.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
            break;
        case K::Popup: {
            // The recursion consumes the popup's rows up to its matching End, and `pos` resumes
            // after it. The raw submenu is handed to `menu` by AppendSubMenu.
            auto sub = new wxMenu;
            pos = AppendRows(sub, rows, pos);
            menu->AppendSubMenu(sub, wxString::FromUTF8(row.text));
            break;
        }
        }
    }
    return pos;
}
} // namespace

// Any other id gives an empty span.
std::span<const MenuItemDef> GetMenuResource(int menuId) {
    if (menuId == IDR_MAINMENU) return kMainMenu;
    if (menuId == IDR_TASKMENU) return kTaskMenu;
    return {};
}

std::unique_ptr<wxMenu> LoadMenuResource(int menuId) {
    std::span<const MenuItemDef> rows = GetMenuResource(menuId);
    // An unknown menu id gives nullptr.
    if (rows.empty()) return nullptr;
    auto menu = std::make_unique<wxMenu>();
    size_t pos = 0;
    // At the top level no End closes the level, so one call normally runs to the end of the rows.
    // The loop only calls again if a stray End returns early. The result holds one submenu per
    // top-level popup: four for menu 128 and "TaskList" for menu 105.
    while (pos < rows.size())
        pos = AppendRows(menu.get(), rows, pos);
    return menu;
}

// `position` counts only the popups at the level being scanned, because nested ones are skipped
// below. In menu 128, 0 is File and 3 is Help. An unknown menu id, or a position past the last
// popup, gives nullptr.
std::unique_ptr<wxMenu> LoadMenuPopup(int menuId, int position) {
    std::span<const MenuItemDef> rows = GetMenuResource(menuId);
    int seen = 0;
    size_t pos = 0;
    while (pos < rows.size()) {
        const MenuItemDef& row = rows[pos];
        if (row.kind != K::Popup) {
            ++pos;
            continue;
        }
        if (seen++ == position) {
            auto menu = std::make_unique<wxMenu>();
            // Starts after the popup's own row, so the returned menu holds only its contents, up
            // to its End.
            AppendRows(menu.get(), rows, pos + 1);
            return menu;
        }
        // Skip the popup's rows, nested popups included.
        int depth = 0;
        // Trace for View: its Popup sets depth 1; Set Language raises it to 2; that End lowers it
        // to 1; Application Look does the same. View's End brings it to 0, which stops the loop
        // with `pos` just past it.
        do {
            if (rows[pos].kind == K::Popup) ++depth;
            if (rows[pos].kind == K::End) --depth;
            ++pos;
        } while (pos < rows.size() && depth > 0);
    }
    return nullptr;
}

namespace {
// An empty text is shown as a single blank. GetMenuItemText maps the blank back, so a label that
// really is one blank reads as empty.
const wxString kEmptyText = " ";
wxString ShownText(const wxString& text) {
    return text.empty() ? kEmptyText : text;
}
} // namespace

wxString GetMenuItemText(const wxMenuItem* item) {
    const wxString text = item->GetItemLabel();
    return text == kEmptyText ? wxString() : text;
}

// Compares against the shown form, so SetItemLabel is called only when the label actually changes;
// an empty text compares as the blank.
void SetMenuItemText(wxMenuItem* item, const wxString& text) {
    if (item->GetItemLabel() != ShownText(text)) item->SetItemLabel(ShownText(text));
}

// A deep copy. Submenus are cloned recursively and each clone is released to the new menu by
// AppendSubMenu, which takes no id, so submenu item ids are not carried over. Plain items keep
// their id, kind and help. Labels pass through ShownText, so an empty label becomes a blank.
std::unique_ptr<wxMenu> CloneMenu(const wxMenu& menu) {
    auto copy = std::make_unique<wxMenu>(menu.GetTitle());
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) {
            copy->AppendSeparator();
            continue;
        }
        wxMenuItem* added;
        if (item->IsSubMenu()) {
            added = copy->AppendSubMenu(CloneMenu(*item->GetSubMenu()).release(),
                                        ShownText(item->GetItemLabel()), item->GetHelp());
        } else {
            added = copy->Append(item->GetId(), ShownText(item->GetItemLabel()), item->GetHelp(),
                                 item->GetKind());
            // The check mark is carried only for checkable items that are checked.
            if (item->IsCheckable() && item->IsChecked()) added->Check(true);
        }
        // Append creates enabled items, so the disabled state is restored afterwards, for submenus
        // as well as plain items.
        if (!item->IsEnabled()) added->Enable(false);
    }
    return copy;
}
