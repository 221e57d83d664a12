// The menu bar and the command router in a real dialog: popups, commands, update handlers, keys.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <map>
#include <wx/app.h>
#include <wx/uiaction.h>

#include "command_ids.h"
#include "command_router.h"
#include "gui_helpers.h"
#include "menu_bar.h"
#include "menus.h"

namespace {
class MenuBarOnScreen : public testing::Test {
  protected:
    void SetUp() override {
        m_bar = new CMenuBarCtrl(m_dialog.get(), ToWxId(0xE806), wxPoint(0, 0), wxSize(640, 25));
        m_router = std::make_unique<CCommandRouter>(m_dialog.get());
        m_router->AttachMenuBar(m_bar);
        m_menu = LoadMenuResource(IDR_MAINMENU);
        m_bar->LoadMenu(*m_menu);
        // The dialog's key pre-translation: the menu bar sees every key first.
        m_dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
            if (!m_router->PreTranslateKey(event)) event.Skip();
        });
        // While a popup is open, the test's action runs, then the popup is closed as a click elsewhere would.
        m_dialog->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            event.Skip();
            if (!m_whileOpen) return;
            auto action = std::move(m_whileOpen);
            m_whileOpen = nullptr;
            wxMenu* menu = event.GetMenu();
            m_openedAt = m_bar->GetOpenPopup();
            wxTheApp->CallAfter([menu, action] {
                action(menu);
                gtk_menu_popdown(GTK_MENU(menu->m_menu));
            });
        });
        m_router->AddRange(1, 0xFFFF, [this](int id) { ++m_commands[id]; });
        m_dialog->Update();
        PumpFor(30);
    }
    void TearDown() override { m_router.reset(); }

    // Opens popup `pos` from the bar and runs `action` while it is open.
    void OpenWith(int pos, std::function<void(wxMenu*)> action) {
        PumpFor(30); // the previous popup lets go of the pointer
        m_whileOpen = std::move(action);
        m_openedAt = -2;
        EXPECT_TRUE(m_bar->OpenPopup(pos));
        EXPECT_FALSE(m_whileOpen) << "the popup never opened";
        EXPECT_EQ(m_bar->GetOpenPopup(), -1);
    }

    TestDialog m_dialog;
    CMenuBarCtrl* m_bar = nullptr;
    std::unique_ptr<CCommandRouter> m_router;
    std::unique_ptr<wxMenu> m_menu;
    std::function<void(wxMenu*)> m_whileOpen;
    int m_openedAt = -2;
    std::map<int, int> m_commands;
};
} // namespace

TEST_F(MenuBarOnScreen, TitlesComeFromTheMenusPopups) {
    ASSERT_EQ(m_bar->GetPopupCount(), 4);
    EXPECT_EQ(m_bar->GetPopupTitle(0), "&File");
    EXPECT_EQ(m_bar->GetPopupTitle(3), "&Help");
    EXPECT_EQ(m_bar->GetPopupTitle(4), "");
    EXPECT_GT(m_bar->GetBestSize().y, 10);
    // The bar holds copies: the menu it was built from stays the caller's.
    m_menu->SetLabel(ToWxId(ID_FILE_ADD), "changed");
    EXPECT_EQ(m_bar->GetItemText(ID_FILE_ADD), "&Add File");
}

TEST_F(MenuBarOnScreen, PopupsAreWalkedDepthFirstAndTitlesChangeInPlace) {
    std::vector<wxString> seen;
    m_bar->ForEachPopup([&](int index, wxString& text, wxMenu* submenu) {
        EXPECT_EQ(index, int(seen.size()));
        EXPECT_TRUE(submenu);
        seen.push_back(text);
        text = wxString::Format("P%d", index);
    });
    const std::vector<wxString> expected = {"&File", "&Edit", "&View", "&Set Language", "&Application Look",
                                            "&Help"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(m_bar->GetPopupTitle(2), "P2");
    EXPECT_EQ(m_bar->GetPopup(2)->FindItemByPosition(2)->GetItemLabel(), "P3");
    EXPECT_EQ(m_bar->GetPopup(2)->FindItemByPosition(4)->GetItemLabel(), "P4");
    EXPECT_TRUE(m_bar->SetPopupTitle(0, "&Datei"));
    EXPECT_FALSE(m_bar->SetPopupTitle(7, "x"));
}

TEST_F(MenuBarOnScreen, ItemTextsChangeBySystemId) {
    EXPECT_TRUE(m_bar->SetItemText(ID_LANG_ENGLISH, "&Anglais"));
    EXPECT_EQ(m_bar->GetItemText(ID_LANG_ENGLISH), "&Anglais");
    EXPECT_TRUE(m_bar->SetItemText(57665, ""));
    EXPECT_EQ(m_bar->GetItemText(57665), "");
    EXPECT_FALSE(m_bar->SetItemText(ID_PLAY_CONVERTED_FILE, "x")); // only in the context menu
    EXPECT_EQ(m_bar->GetItemText(12345), "");
}

TEST_F(MenuBarOnScreen, EveryItemOfTheBarReachesTheHandlerWithItsSystemId) {
    // Each item of each popup, submenus included, is chosen once.
    std::vector<std::pair<int, int>> items; // popup, system id
    for (int pos = 0; pos < m_bar->GetPopupCount(); ++pos) {
        std::function<void(wxMenu*)> collect = [&](wxMenu* menu) {
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->IsSubMenu())
                    collect(item->GetSubMenu());
                else if (!item->IsSeparator())
                    items.push_back({pos, FromWxId(item->GetId())});
            }
        };
        collect(m_bar->GetPopup(pos));
    }
    ASSERT_EQ(items.size(), 25u);
    for (auto [pos, id] : items) {
        SCOPED_TRACE(id);
        OpenWith(pos, [id = id](wxMenu* menu) { menu->SendEvent(ToWxId(id)); });
        EXPECT_EQ(m_openedAt, pos);
        EXPECT_EQ(m_commands[id], 1);
    }
    EXPECT_EQ(m_commands.size(), items.size());
}

TEST_F(MenuBarOnScreen, UpdateHandlersGreyAndTickBeforeThePopupShows) {
    bool selection = false;
    int look = ID_VIEW_APPLOOK_2007_BLUE;
    m_router->AddUpdate(ID_EDIT_PLAY, [&](CCmdUI* ui) { ui->Enable(selection); });
    m_router->AddRange(
        ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, [&](int id) { look = id; },
        [&](CCmdUI* ui) { ui->SetCheck(ui->m_nID == look); });
    // A tick asked for an item that cannot show one is ignored, not an error.
    m_router->AddUpdate(ID_EDIT_SELECT_ALL, [](CCmdUI* ui) { ui->SetCheck(1); });

    OpenWith(1, [&](wxMenu* menu) {
        EXPECT_FALSE(menu->IsEnabled(ToWxId(ID_EDIT_PLAY)));
        EXPECT_TRUE(menu->IsEnabled(ToWxId(ID_EDIT_DELETE))); // no update handler: left as it is
        EXPECT_FALSE(menu->FindItem(ToWxId(ID_EDIT_SELECT_ALL))->IsCheckable());
    });
    selection = true;
    OpenWith(1, [&](wxMenu* menu) { EXPECT_TRUE(menu->IsEnabled(ToWxId(ID_EDIT_PLAY))); });

    // Choosing a look from the submenu runs its handler; the next opening ticks it alone.
    OpenWith(2, [&](wxMenu* menu) {
        EXPECT_TRUE(menu->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLUE)));
        EXPECT_FALSE(menu->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLACK)));
        menu->SendEvent(ToWxId(ID_VIEW_APPLOOK_2007_BLACK));
    });
    EXPECT_EQ(look, ID_VIEW_APPLOOK_2007_BLACK);
    OpenWith(2, [&](wxMenu* menu) {
        EXPECT_FALSE(menu->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLUE)));
        EXPECT_TRUE(menu->IsChecked(ToWxId(ID_VIEW_APPLOOK_2007_BLACK)));
    });
}

TEST_F(MenuBarOnScreen, ContextMenuCommandsAndUpdatesTakeTheSameWay) {
    m_router->AddUpdate(ID_EDIT_PLAY, [](CCmdUI* ui) { ui->Enable(false); });
    std::unique_ptr<wxMenu> popup = LoadMenuPopup(IDR_TASKMENU, 0);
    m_whileOpen = [](wxMenu* menu) {
        EXPECT_FALSE(menu->IsEnabled(ToWxId(ID_EDIT_PLAY)));
        menu->SendEvent(ToWxId(ID_EDIT_DELETE));
    };
    m_dialog->PopupMenu(popup.get(), wxPoint(30, 60));
    EXPECT_FALSE(m_whileOpen);
    EXPECT_EQ(m_commands[ID_EDIT_DELETE], 1);
}

TEST_F(MenuBarOnScreen, ButtonsSendTheirCommandsThroughTheTable) {
    int other = 0;
    m_dialog->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++other; }, 0x7FFE);
    CCommandRouter own(m_dialog.get());
    // The router of this test handles every id; a second router with an empty table lets events on.
    for (int id : {ID_EDIT_DELETE, ToWxId(ID_EDIT_DELETE), 1045}) {
        wxCommandEvent press(wxEVT_BUTTON, id);
        m_dialog->ProcessWindowEvent(press);
    }
    EXPECT_EQ(m_commands[ID_EDIT_DELETE], 2);
    EXPECT_EQ(m_commands[1045], 1);
    m_router.reset();
    wxCommandEvent unknown(wxEVT_BUTTON, 0x7FFE);
    m_dialog->ProcessWindowEvent(unknown);
    EXPECT_EQ(other, 1);
}

TEST_F(MenuBarOnScreen, MnemonicsNameThePopups) {
    const std::pair<int, int> cases[] = {{'F', 0},  {'f', 0},  {'E', 1},  {'v', 2}, {'H', 3},
                                         {'X', -1}, {'1', -1}, {' ', -1}, {0, -1}};
    for (auto [key, pos] : cases)
        EXPECT_EQ(m_bar->FindMnemonic(key), pos) << char(key);
    m_bar->SetPopupTitle(0, wxString::FromUTF8("&Ärger"));
    EXPECT_EQ(m_bar->FindMnemonic(0xC4), 0);
    m_bar->SetPopupTitle(1, "No mnemonic");
    EXPECT_EQ(m_bar->FindMnemonic('N'), -1);
}

TEST_F(MenuBarOnScreen, AltAndTheMnemonicOpenThePopupFromTheKeyboard) {
    // The bar is no Tab stop of its window: the keys reach it while it holds the focus itself.
    m_bar->SetFocus();
    PumpFor(50);
    const std::pair<int, int> cases[] = {{'V', 2}, {'H', 3}, {'F', 0}};
    for (auto [key, pos] : cases) {
        SCOPED_TRACE(pos);
        m_whileOpen = [](wxMenu*) {};
        m_openedAt = -2;
        wxUIActionSimulator keys;
        keys.Char(key, wxMOD_ALT);
        EXPECT_TRUE(PumpUntil([&] { return !m_whileOpen && m_bar->GetOpenPopup() == -1; }));
        EXPECT_EQ(m_openedAt, pos);
    }
    // Alt with a letter that no title has goes on to the focused control.
    wxKeyEvent stray(wxEVT_CHAR_HOOK);
    stray.m_keyCode = 'Q';
    stray.m_altDown = true;
    EXPECT_FALSE(m_router->PreTranslateKey(stray));
}

TEST_F(MenuBarOnScreen, F10EntersTheBarAndArrowsMoveAlongIt) {
    auto key = [&](int code) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = code;
        return m_router->PreTranslateKey(event);
    };
    EXPECT_FALSE(key(WXK_RIGHT)); // not in the bar yet: the key belongs to the focused control
    EXPECT_TRUE(key(WXK_F10));
    EXPECT_TRUE(m_bar->IsInKeyboardMode());
    EXPECT_EQ(m_bar->GetHotPopup(), 0);
    EXPECT_TRUE(key(WXK_RIGHT));
    EXPECT_EQ(m_bar->GetHotPopup(), 1);
    EXPECT_TRUE(key(WXK_LEFT));
    EXPECT_TRUE(key(WXK_LEFT));
    EXPECT_EQ(m_bar->GetHotPopup(), 3);
    EXPECT_TRUE(key(WXK_ESCAPE));
    EXPECT_FALSE(m_bar->IsInKeyboardMode());
    EXPECT_EQ(m_bar->GetHotPopup(), -1);

    EXPECT_TRUE(key(WXK_F10));
    EXPECT_TRUE(key(WXK_RIGHT));
    m_whileOpen = [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_EDIT_SELECT_ALL)); };
    EXPECT_TRUE(key(WXK_DOWN));
    EXPECT_TRUE(PumpUntil([&] { return !m_whileOpen && m_bar->GetOpenPopup() == -1; }));
    EXPECT_EQ(m_openedAt, 1);
    EXPECT_EQ(m_commands[ID_EDIT_SELECT_ALL], 1);
    EXPECT_FALSE(m_bar->IsInKeyboardMode());
}

TEST(CommandRouter, LaterRowsTakePrecedenceAndRangesGetTheirId) {
    TestDialog dialog;
    CCommandRouter router(dialog.get());
    std::vector<int> calls;
    router.AddRange(ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, [&](int id) { calls.push_back(id); });
    router.Add(ID_VIEW_APPLOOK_2007_BLUE, [&] { calls.push_back(-1); });
    EXPECT_TRUE(router.Execute(ID_VIEW_APPLOOK_2007_BLUE));
    EXPECT_TRUE(router.Execute(ID_VIEW_APPLOOK_VS2008));
    EXPECT_FALSE(router.Execute(ID_VIEW_APPLOOK_LAST + 1));
    EXPECT_EQ(calls, (std::vector<int>{-1, ID_VIEW_APPLOOK_VS2008}));
    // An update-only row does not make a command handled.
    router.AddUpdate(ID_SAVE_TASK, [](CCmdUI* ui) { ui->Enable(false); });
    EXPECT_FALSE(router.HasHandler(ID_SAVE_TASK));
    CCmdUI ui(ID_SAVE_TASK);
    EXPECT_TRUE(router.Update(&ui));
    EXPECT_TRUE(ui.m_bEnableSet);
    EXPECT_FALSE(ui.m_bEnabled);
    CCmdUI none(ID_FILE_ADD);
    EXPECT_FALSE(router.Update(&none));
    // A command that the table does not handle goes on to the dialog's other handlers.
    int passed = 0;
    dialog->Bind(
        wxEVT_MENU, [&](wxCommandEvent& event) { passed = FromWxId(event.GetId()); }, ToWxId(ID_FILE_ADD));
    wxCommandEvent command(wxEVT_MENU, ToWxId(ID_FILE_ADD));
    dialog->ProcessWindowEvent(command);
    EXPECT_EQ(passed, ID_FILE_ADD);
}
