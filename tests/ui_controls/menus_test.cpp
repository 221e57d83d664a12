// Menus 128 and 105 as data and the wx menus built from them.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "command_ids.h"
#include "menus.h"

namespace {
// The menu as text, one line per row: popups as "[title", ends as "]", separators as "-",
// items as "id text" with "*" when it can be ticked.
std::vector<std::string> Describe(const wxMenu& menu) {
    // Each nesting level adds one leading space, because a submenu's lines are copied up with a
    // space in front. For example, English under View's Set Language comes out as two spaces then
    // "32861 &English*".
    std::vector<std::string> lines;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        // Separators are tested first, so they give a bare "-" with no id or text.
        if (item->IsSeparator()) {
            lines.push_back("-");
        } else if (item->IsSubMenu()) {
            // A popup line holds only its title and no id. Its contents follow, indented, and a
            // "]" line closes it.
            lines.push_back("[" + GetMenuItemText(item).utf8_string());
            for (const std::string& line : Describe(*item->GetSubMenu()))
                lines.push_back(" " + line);
            lines.push_back("]");
        } else {
            // The id is turned back with FromWxId, so the lines show the same numbers as the
            // expected lists, e.g. "32771 &Add File". A "*" marks only checkable items, not
            // whether they are ticked.
            lines.push_back(std::to_string(FromWxId(item->GetId())) + " " +
                            GetMenuItemText(item).utf8_string() + (item->IsCheckable() ? "*" : ""));
        }
    }
    return lines;
}
} // namespace

// The whole main menu is compared line by line, so any change in order, text, id, nesting or
// checkability fails here.
TEST(Menus, MenuBarHoldsItsPopupsAndItemsInOrder) {
    std::unique_ptr<wxMenu> menu = LoadMenuResource(IDR_MAINMENU);
    ASSERT_TRUE(menu);
    // Blue Style (32838) comes last in Application Look although its number is lower than Black's.
    // The order follows the menu's rows, not the ids.
    const std::vector<std::string> expected = {"[&File",
                                               " 32771 &Add File",
                                               " -",
                                               " 57665 E&xit",
                                               "]",
                                               "[&Edit",
                                               " 57642 &Select All",
                                               " 32778 &Delete",
                                               " -",
                                               " 32777 &Play",
                                               " 32799 &Task Info",
                                               "]",
                                               "[&View",
                                               " 32791 &Property",
                                               " -",
                                               " [&Set Language",
                                               "  32861 &English*",
                                               "  32862 &Chinese(Simplified)*",
                                               "  32863 Chinese(&Traditional)*",
                                               "  32864 &Japan*",
                                               "  32865 &German*",
                                               "  32866 &French*",
                                               "  32867 &Spanish*",
                                               " ]",
                                               " -",
                                               " [&Application Look",
                                               "  32833 Office &2000*",
                                               "  32834 Office &XP*",
                                               "  32835 Office 200&3*",
                                               "  32839 B&lack Style*",
                                               "  32840 &Silver Style*",
                                               "  32841 &Aqua Style*",
                                               "  32838 &Blue Style*",
                                               " ]",
                                               " -",
                                               " 32772 View Preview*",
                                               "]",
                                               "[&Help",
                                               " 32800 &Contents",
                                               " 32797 &Feedback",
                                               " -",
                                               " 32794 &About Corvane",
                                               "]"};
    EXPECT_EQ(Describe(*menu), expected);
}

// Texts are not trimmed: "&Delete " and "&Open Converted Files Folder " keep their trailing space
// through loading.
TEST(Menus, ContextMenuIsOnePopupWithTrailingBlanksKept) {
    std::unique_ptr<wxMenu> popup = LoadMenuPopup(IDR_TASKMENU, 0);
    ASSERT_TRUE(popup);
    const std::vector<std::string> expected = {"32771 &Add file",
                                               "32778 &Delete ",
                                               "-",
                                               "32799 &Personal Set",
                                               "-",
                                               "32777 &Play",
                                               "32809 Play Converted File",
                                               "-",
                                               "32812 &Open Converted Files Folder ",
                                               "-",
                                               "32791 Propert&y"};
    EXPECT_EQ(Describe(*popup), expected);
    // Loaded whole, the task menu is a single item, the popup wrapping the entries.
    // LoadMenuPopup(…, 0) instead returns that popup's contents directly.
    std::unique_ptr<wxMenu> whole = LoadMenuResource(IDR_TASKMENU);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->GetMenuItemCount(), 1u);
}

// Index 1 of the task menu and index 4 of the main menu are each one past the last top-level
// popup, and -1 is below the first. All three give an empty pointer.
TEST(Menus, UnknownMenusAndPopupsGiveNothing) {
    EXPECT_FALSE(LoadMenuResource(999));
    EXPECT_TRUE(GetMenuResource(999).empty());
    EXPECT_FALSE(LoadMenuPopup(IDR_TASKMENU, 1));
    EXPECT_FALSE(LoadMenuPopup(IDR_MAINMENU, 4));
    EXPECT_FALSE(LoadMenuPopup(IDR_MAINMENU, -1));
    // The popups of the menu bar can be taken one by one, nested popups skipped over.
    std::unique_ptr<wxMenu> help = LoadMenuPopup(IDR_MAINMENU, 3);
    ASSERT_TRUE(help);
    // Help is the fourth top-level popup. The two popups nested in View are not counted, so index
    // 3 lands on Help, whose first item is Contents.
    EXPECT_EQ(FromWxId(help->FindItemByPosition(0)->GetId()), ID_HELP_CONTENTS);
}

// Each Popup row opens a level and each End row closes one. The depth may never drop below zero
// and must be back at zero after the last row.
TEST(Menus, PopupsAndEndsBalance) {
    for (int id : {IDR_MAINMENU, IDR_TASKMENU}) {
        int depth = 0;
        for (const MenuItemDef& row : GetMenuResource(id)) {
            if (row.kind == MenuRowKind::Popup) ++depth;
            if (row.kind == MenuRowKind::End) --depth;
            EXPECT_GE(depth, 0);
            // Item rows always carry a nonzero id, and every row of any other kind carries 0.
            EXPECT_EQ(row.kind == MenuRowKind::Item, row.id != 0);
        }
        EXPECT_EQ(depth, 0);
    }
}

TEST(Menus, CloneKeepsTextsIdsAndStates) {
    std::unique_ptr<wxMenu> menu = LoadMenuResource(IDR_MAINMENU);
    // These states are set before cloning, so the copy must carry a tick, a disabled item and a
    // changed label from the source.
    menu->Check(ToWxId(ID_VIEW_APPLOOK_2007_BLACK), true);
    menu->Enable(ToWxId(ID_EDIT_PLAY), false);
    menu->SetLabel(ToWxId(ID_FILE_ADD), wxString::FromUTF8("Datei &hinzufügen"));
    // An empty text (a key missing from the language file) is kept and copied as empty.
    SetMenuItemText(menu->FindItem(ToWxId(ID_HELP_ABOUT)), "");
    // Position 0 is the File popup, so the popup title is also set empty, not only an item's text.
    SetMenuItemText(menu->FindItemByPosition(0), "");
    std::unique_ptr<wxMenu> copy = CloneMenu(*menu);
    // Describe checks texts, ids, nesting and checkability, but not whether an item is ticked or
    // enabled. Those states are checked one by one below.
    EXPECT_EQ(Describe(*copy), Describe(*menu));
    EXPECT_TRUE(copy->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLACK)));
    // Blue stays unticked in the copy, so ticks are copied per item rather than set on the whole
    // radio group.
    EXPECT_FALSE(copy->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLUE)));
    EXPECT_FALSE(copy->IsEnabled(ToWxId(ID_EDIT_PLAY)));
    EXPECT_TRUE(copy->IsEnabled(ToWxId(ID_EDIT_DELETE)));
    EXPECT_EQ(GetMenuItemText(copy->FindItem(ToWxId(ID_HELP_ABOUT))), "");
    EXPECT_EQ(GetMenuItemText(copy->FindItemByPosition(0)), "");
    // The copy is independent of the original.
    copy->SetLabel(ToWxId(ID_FILE_ADD), "x");
    // The label change made on the copy must leave the original's label as it was set before
    // cloning.
    EXPECT_EQ(menu->GetLabel(ToWxId(ID_FILE_ADD)), wxString::FromUTF8("Datei &hinzufügen"));
}
