// The main window's commands: menus with their update handlers, keys, the context menu, help,
// feedback and the Exit command's way to the application object.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "help_viewer.h"
#include "paths.h"
#include "startup.h"
#include "task_item.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <X11/Xutil.h>

namespace {
int SelectedRows(CListCtrlEx* list) {
    int count = 0;
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItemState(row, wxLIST_STATE_SELECTED)) ++count;
    return count;
}
} // namespace

TEST_F(MainDialogTest, EnterAndEscNeverCloseTheWindow) {
    OpenDialog();
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    edit->SetFocus();
    PumpFor(50);
    wxUIActionSimulator keys;
    for (int key : {WXK_ESCAPE, WXK_RETURN, WXK_ESCAPE}) {
        keys.Char(key);
        PumpFor(60);
        EXPECT_TRUE(m_dlg->IsShown()) << key;
    }
    // In the task list too.
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(30);
    keys.Char(WXK_ESCAPE);
    PumpFor(60);
    EXPECT_TRUE(m_dlg->IsShown());
}

TEST_F(MainDialogTest, DeleteAndCtrlAEditTextInAnEntryAndActOnTasksElsewhere) {
    OpenDialog();
    const wxString clip = m_dir.Path() + "a.avi";
    WriteBytes(clip, "x");
    for (const char* name : {"a.avi", "b.mp4", "c.mkv"})
        AddTask(m_dir.Path() + name);
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    SelectOnly({1});
    wxUIActionSimulator keys;

    // In Destination, Ctrl+A selects the text and Delete deletes it: the tasks stay.
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    edit->ChangeValue("/out");
    edit->SetFocus();
    edit->SetInsertionPoint(0);
    PumpFor(50);
    keys.Char(WXK_DELETE);
    PumpFor(80);
    EXPECT_EQ(edit->GetValue(), "out");
    keys.Char('a', wxMOD_CONTROL);
    PumpFor(80);
    EXPECT_EQ(edit->GetStringSelection(), "out");
    EXPECT_EQ(SelectedRows(list), 1);
    keys.Char(WXK_DELETE);
    PumpFor(80);
    EXPECT_EQ(edit->GetValue(), "");
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(m_dlg->m_nTaskCount, 3);

    // In the task list, Ctrl+A selects every row and Delete deletes the selected tasks.
    list->SetFocus();
    PumpFor(50);
    keys.Char('a', wxMOD_CONTROL);
    PumpFor(80);
    EXPECT_EQ(SelectedRows(list), 3);
    EXPECT_EQ(m_dlg->m_nSelCount, 3);
    SelectOnly({2});
    keys.Char(WXK_DELETE);
    PumpFor(80);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(m_dlg->m_nTaskCount, 2);

    // The same in a time field.
    list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    wxTextCtrl* time = m_dlg->m_ctlStartTime->GetTextCtrl();
    time->SetFocus();
    PumpFor(50);
    keys.Char('a', wxMOD_CONTROL);
    keys.Char(WXK_DELETE);
    PumpFor(80);
    EXPECT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(SelectedRows(list), 1);
}

TEST_F(MainDialogTest, KeyRulesAsATable) {
    OpenDialog();
    struct Case {
        int key;
        int modifiers;
        bool consumed;
    };
    const Case cases[] = {
        {WXK_RETURN, 0, true},       {WXK_NUMPAD_ENTER, 0, true}, {WXK_ESCAPE, 0, true},
        {WXK_DELETE, 0, false},      {'A', wxMOD_CONTROL, false}, {'A', 0, false},
        {'B', wxMOD_CONTROL, false}, {WXK_F1, wxMOD_CONTROL, false},
    };
    for (const Case& c : cases) {
        wxKeyEvent event(wxEVT_CHAR_HOOK);
        event.m_keyCode = c.key;
        event.SetControlDown(c.modifiers & wxMOD_CONTROL);
        event.SetRawControlDown(c.modifiers & wxMOD_CONTROL);
        EXPECT_EQ(m_dlg->PreTranslateMessage(event), c.consumed) << c.key;
    }
    // Alt with a title's mnemonic goes to the menu bar first and is consumed there.
    bool opened = false;
    m_whileOpen = [&](wxMenu*) { opened = true; };
    wxKeyEvent alt(wxEVT_CHAR_HOOK);
    alt.m_keyCode = 'H';
    alt.SetAltDown(true);
    EXPECT_TRUE(m_dlg->PreTranslateMessage(alt));
    PumpFor(20);
    EXPECT_TRUE(opened);
    m_whileOpen = nullptr;
}

TEST_F(MainDialogTest, MenuBarItemsReachTheirHandlers) {
    OpenDialog();
    AddTask(m_dir.Path() + "a.avi");
    AddTask(m_dir.Path() + "b.avi");
    SelectOnly({});
    // Edit > Select All, then Edit > Delete: both rows go.
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_EDIT_SELECT_ALL)); }));
    EXPECT_EQ(SelectedRows(m_dlg->m_wndTaskList), 2);
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_EDIT_DELETE)); }));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 0);
    // View > Set Language > German switches the window.
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_LANG_GERMAN)); }));
    EXPECT_EQ(g_SystemSettings.GetLanguageIndex(), 5);
    // View > Application Look > Black Style.
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_APPLOOK_2007_BLACK)); }));
    EXPECT_EQ(m_dlg->m_nAppLook, ID_VIEW_APPLOOK_2007_BLACK);
    // Help > Feedback.
    wxString opened;
    CCorvaneDlg::s_openUrlForTesting = [&](const wxString& url) { opened = url; };
    ASSERT_TRUE(OpenMenuWith(3, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_HELP_FEEDBACK)); }));
    EXPECT_EQ(opened, wxString("mailto:") + CCorvaneDlg::kSupportMailAddress);
}

TEST_F(MainDialogTest, UpdateHandlersGreyAndTickTheMenus) {
    OpenDialog();
    // No rows: the selection commands and Select All are greyed.
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) {
        for (int id : {ID_EDIT_SELECT_ALL, ID_EDIT_DELETE, ID_EDIT_PLAY, ID_PERSONAL_SET})
            EXPECT_FALSE(menu->IsEnabled(ToWxId(id))) << id;
    }));
    // One selected row: Delete, Play and Task Info on, Select All still off (one row is not enough).
    AddTask(m_dir.Path() + "a.avi");
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) {
        EXPECT_FALSE(menu->IsEnabled(ToWxId(ID_EDIT_SELECT_ALL)));
        for (int id : {ID_EDIT_DELETE, ID_EDIT_PLAY, ID_PERSONAL_SET})
            EXPECT_TRUE(menu->IsEnabled(ToWxId(id))) << id;
    }));
    AddTask(m_dir.Path() + "b.avi");
    SelectOnly({});
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) {
        EXPECT_TRUE(menu->IsEnabled(ToWxId(ID_EDIT_SELECT_ALL)));
        EXPECT_FALSE(menu->IsEnabled(ToWxId(ID_EDIT_PLAY)));
    }));
    // The View menu ticks the current language and look, each alone.
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) {
        EXPECT_FALSE(menu->IsEnabled(ToWxId(ID_VIEW_PROPERTY)));
        for (int id = ID_LANG_FIRST; id <= ID_LANG_LAST; ++id)
            EXPECT_EQ(menu->IsChecked(ToWxId(id)), id == ID_LANG_ENGLISH) << id;
        for (int id : {32833, 32834, 32835, 32838, 32839, 32840, 32841})
            EXPECT_EQ(menu->IsChecked(ToWxId(id)), id == ID_VIEW_APPLOOK_2007_BLUE) << id;
    }));
}

TEST_F(MainDialogTest, CommandTableListsEveryCommandAndLeavesExitToTheApplication) {
    OpenDialog();
    CCommandRouter* router = m_dlg->GetCommandRouter();
    for (int id : {ID_EDIT_DELETE, ID_EDIT_SELECT_ALL, ID_HELP_CONTENTS, ID_HELP, ID_HELP_FEEDBACK,
                   ID_LANG_ENGLISH, ID_LANG_SPANISH, ID_VIEW_APPLOOK_2000, ID_VIEW_APPLOOK_VS2008})
        EXPECT_TRUE(router->HasHandler(id)) << id;
    EXPECT_FALSE(router->HasHandler(ID_APP_EXIT));

    // The Exit button and the Exit menu item travel on to the application object.
    int exits = 0;
    auto onExit = [&](wxCommandEvent&) { ++exits; };
    wxTheApp->Bind(wxEVT_BUTTON, onExit, ToWxId(ID_APP_EXIT));
    wxTheApp->Bind(wxEVT_MENU, onExit, ToWxId(ID_APP_EXIT));
    m_dlg->m_btnExit->Click();
    ASSERT_TRUE(OpenMenuWith(0, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_APP_EXIT)); }));
    wxTheApp->Unbind(wxEVT_BUTTON, onExit, ToWxId(ID_APP_EXIT));
    wxTheApp->Unbind(wxEVT_MENU, onExit, ToWxId(ID_APP_EXIT));
    EXPECT_EQ(exits, 2);
    EXPECT_TRUE(m_dlg->IsShown());

    // The Delete button sends the same command as the menu item.
    AddTask(m_dir.Path() + "a.avi");
    m_dlg->m_btnDelete->Click();
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 0);
}

TEST_F(MainDialogTest, ContextMenuShowsOnlyOverTheTaskList) {
    OpenDialog();
    AddTask(m_dir.Path() + "a.avi");
    const wxRect list = m_dlg->m_wndTaskList->GetScreenRect();
    std::vector<wxString> labels;
    bool playEnabled = false;
    ASSERT_TRUE(ContextMenuWith(list.GetPosition() + wxPoint(20, 40), [&](wxMenu* menu) {
        labels = Labels(menu);
        playEnabled = menu->IsEnabled(ToWxId(ID_EDIT_PLAY));
    }));
    const std::vector<wxString> expected = {"&Add File",
                                            "&Delete",
                                            "-",
                                            "&Task Info",
                                            "-",
                                            "&Play",
                                            "Play Converted File",
                                            "-",
                                            "&Open Converted Files Folder",
                                            "-",
                                            "Propert&y"};
    EXPECT_EQ(labels, expected);
    EXPECT_TRUE(playEnabled);

    // A point outside the list, and a request from the keyboard, show nothing.
    EXPECT_FALSE(ContextMenuWith(list.GetTopRight() + wxPoint(30, 10), [](wxMenu*) {}));
    EXPECT_FALSE(ContextMenuWith(m_dlg->m_btnExit->GetScreenRect().GetPosition(), [](wxMenu*) {}));
    EXPECT_FALSE(ContextMenuWith(wxDefaultPosition, [](wxMenu*) {}));

    // A command of the context menu reaches the dialog: Delete removes the selected row.
    ASSERT_TRUE(ContextMenuWith(list.GetPosition() + wxPoint(20, 40),
                                [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_EDIT_DELETE)); }));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 0);
    ASSERT_TRUE(ContextMenuWith(list.GetPosition() + wxPoint(20, 40),
                                [&](wxMenu* menu) { playEnabled = menu->IsEnabled(ToWxId(ID_EDIT_PLAY)); }));
    EXPECT_FALSE(playEnabled);
}

TEST_F(MainDialogTest, ContentsOpensTheHelpBookAtItsTopic) {
    if (!wxFileExists(m_dir.Path() + "z-clipshift.chm")) GTEST_SKIP() << "the help book was not built";
    OpenDialog();
    const size_t messages = m_answers->Texts().size();
    ASSERT_TRUE(OpenMenuWith(3, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_HELP_CONTENTS)); }));
    CHelpViewer* viewer = m_dlg->GetHelpViewer();
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->IsShown());
    EXPECT_TRUE(viewer->GetOpenedPage().EndsWith("z-clipshift/02-geting-help.html"))
        << viewer->GetOpenedPage();
    EXPECT_EQ(m_answers->Texts().size(), messages);
    // The framework's Help command opens the same page.
    viewer->Close();
    EXPECT_TRUE(m_dlg->GetCommandRouter()->Execute(ID_HELP));
    EXPECT_TRUE(m_dlg->GetHelpViewer()->GetOpenedPage().EndsWith("02-geting-help.html"));
    m_dlg->GetHelpViewer()->Close();
}

namespace {
// The X window group that the window manager sees for a top-level window, and its transient parent.
struct WindowGroups {
    GtkWindowGroup* gtk = nullptr;
    Window xGroup = None;
    Window transientFor = None;
};
WindowGroups GroupsOf(wxWindow* window) {
    WindowGroups groups;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    groups.gtk = gtk_window_get_group(GTK_WINDOW(widget));
    GdkWindow* gdk = gtk_widget_get_window(widget);
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    if (XWMHints* hints = XGetWMHints(display, GDK_WINDOW_XID(gdk))) {
        if (hints->flags & WindowGroupHint) groups.xGroup = hints->window_group;
        XFree(hints);
    }
    XGetTransientForHint(display, GDK_WINDOW_XID(gdk), &groups.transientFor);
    return groups;
}
} // namespace

TEST_F(MainDialogTest, F1OpensTheHelpInFrontOfTheModalMainWindowAndUsableBesideIt) {
    if (!wxFileExists(m_dir.Path() + "z-clipshift.chm")) GTEST_SKIP() << "the help book was not built";
    OpenDialog();
    m_dlg->Hide();
    const size_t messages = m_answers->Texts().size();
    struct Seen {
        bool shown = false;
        wxString page;
        WindowGroups main, help;
        bool helpShadowed = true;
    } seen;
    // The main window runs modally, as the application runs it; F1 goes to its task list. The
    // checks run from a timer while the modal loop runs. The loop ends one way only: the first of
    // the help being seen and the give-up decides, and the other then does nothing, so nothing is
    // left queued for the window once ShowModal returns, whichever order they come in.
    bool decided = false;
    wxTimer poll, giveUp;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (decided) return;
        CHelpViewer* viewer = m_dlg->GetHelpViewer();
        if (!viewer || !viewer->IsShown()) return;
        wxWindow* frame = viewer->GetController()->GetFrame();
        if (!frame->IsShownOnScreen()) return;
        decided = true;
        seen.shown = true;
        seen.page = viewer->GetOpenedPage();
        seen.main = GroupsOf(m_dlg);
        seen.help = GroupsOf(frame);
        GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
        seen.helpShadowed = gtk_widget_device_is_shadowed(widget, gdk_seat_get_pointer(seat));
        // The modal loop ends only at the end of this chain.
        wxTheApp->CallAfter([this] {
            m_dlg->GetHelpViewer()->Close();
            wxTheApp->CallAfter([this] { m_dlg->EndModal(wxID_OK); });
        });
    });
    // Should the help never show, the modal run ends all the same: a bound on a hang, far beyond
    // what a busy machine takes.
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (decided) return;
        decided = true;
        m_dlg->EndModal(wxID_CANCEL);
    });
    wxTheApp->CallAfter([&] {
        m_dlg->m_wndTaskList->SetFocus();
        PumpFor(50);
        wxUIActionSimulator().Char(WXK_F1);
        poll.Start(50);
        giveUp.StartOnce(120000);
    });
    m_dlg->ShowModal();
    ASSERT_TRUE(seen.shown);
    EXPECT_TRUE(seen.page.EndsWith("z-clipshift/02-geting-help.html")) << seen.page;
    EXPECT_EQ(m_answers->Texts().size(), messages);
    // A window manager keeps a modal window without a parent above every window of its X window
    // group, and GTK takes input from every window of the modal window's GTK group.
    EXPECT_NE(seen.help.xGroup, None);
    EXPECT_NE(seen.help.xGroup, seen.main.xGroup);
    EXPECT_EQ(seen.help.transientFor, None);
    EXPECT_NE(seen.help.gtk, seen.main.gtk);
    EXPECT_FALSE(seen.helpShadowed);
}

namespace {
// The windows that map while it lives standing over `owner` (as its transient children, popups
// aside), and whether each shared the owner's GTK and X window groups.
class CTransientMapRecorder {
  public:
    explicit CTransientMapRecorder(wxWindow* owner) : m_owner(GTK_WINDOW(owner->GetHandle())) {
        m_hook = g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, &OnMap, this, nullptr);
    }
    ~CTransientMapRecorder() { g_signal_remove_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), m_hook); }
    struct Mapped {
        bool sameGtkGroup, sameXGroup;
    };
    std::vector<Mapped> mapped;

  private:
    static gboolean OnMap(GSignalInvocationHint*, guint, const GValue* params, gpointer data) {
        auto* self = static_cast<CTransientMapRecorder*>(data);
        GObject* object = static_cast<GObject*>(g_value_get_object(&params[0]));
        if (!object || !GTK_IS_WINDOW(object) || GTK_WINDOW(object) == self->m_owner) return TRUE;
        GtkWindow* window = GTK_WINDOW(object);
        // Tooltips and popups stand outside the window manager's stacking.
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return TRUE;
        bool over = false;
        for (GtkWindow* up = gtk_window_get_transient_for(window); up && !over; up = gtk_window_get_transient_for(up))
            over = up == self->m_owner;
        if (!over) return TRUE;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        self->mapped.push_back({gtk_window_get_group(window) == gtk_window_get_group(self->m_owner),
                                gdk && gdk_window_get_group(gdk) == gtk_widget_get_window(GTK_WIDGET(self->m_owner))});
        return TRUE;
    }
    GtkWindow* m_owner;
    gulong m_hook = 0;
};
} // namespace

TEST_F(MainDialogTest, TheHelpWindowSearchesInFrontAndClosesBesideTheModalMainWindow) {
    if (!wxFileExists(m_dir.Path() + "z-clipshift.chm")) GTEST_SKIP() << "the help book was not built";
    OpenDialog();
    m_dlg->Hide();
    struct Seen {
        int step = 0;
        int found = 0;
        std::vector<CTransientMapRecorder::Mapped> searchWindows;
        bool closed = false;
    } seen;
    std::unique_ptr<CTransientMapRecorder> recorder;
    // The main window runs modally, as the application runs it; each step waits for the last.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        CHelpViewer* viewer = m_dlg->GetHelpViewer();
        wxWindow* frame = viewer && viewer->GetController() ? viewer->GetController()->GetFrame() : nullptr;
        if (seen.step == 0 && frame && frame->IsShownOnScreen()) {
            // Search "trim" as a user does: the Search page, the word, a click on its button.
            seen.step = 1;
            poll.Stop();
            recorder = std::make_unique<CTransientMapRecorder>(frame);
            auto* pages = dynamic_cast<wxNotebook*>(frame->FindWindow(wxID_HTML_NOTEBOOK));
            auto* word = dynamic_cast<wxTextCtrl*>(frame->FindWindow(wxID_HTML_SEARCHTEXT));
            wxWindow* button = frame->FindWindow(wxID_HTML_SEARCHBUTTON);
            auto* results = dynamic_cast<wxListBox*>(frame->FindWindow(wxID_HTML_SEARCHLIST));
            if (pages && word && button && results) {
                for (size_t page = 0; page < pages->GetPageCount(); ++page)
                    if (pages->GetPage(page)->FindWindow(wxID_HTML_SEARCHBUTTON)) pages->SetSelection(page);
                PumpFor(50);
                word->ChangeValue("trim");
                ClickMiddleOf(button);
                PumpUntil([&] { return results->GetCount() > 0 && button->IsEnabled(); });
                seen.found = static_cast<int>(results->GetCount());
            }
            seen.searchWindows = recorder->mapped;
            recorder.reset();
            // Then the window manager's close, as the close box and Alt+F4 ask for it.
            PressCloseBox(frame);
            seen.step = 2;
            poll.Start(50);
        } else if (seen.step == 2 && !viewer->IsShown()) {
            seen.closed = true;
            poll.Stop();
            m_dlg->EndModal(wxID_OK);
        }
    });
    wxTheApp->CallAfter([&] {
        m_dlg->m_wndTaskList->SetFocus();
        PumpFor(50);
        wxUIActionSimulator().Char(WXK_F1);
        poll.Start(50);
    });
    // Should a step never come, the modal run ends all the same.
    wxTimer giveUp;
    giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (m_dlg->IsModal()) m_dlg->EndModal(wxID_CANCEL);
    });
    giveUp.StartOnce(60000);
    m_dlg->ShowModal();
    poll.Stop();
    ASSERT_GE(seen.step, 2);
    EXPECT_GT(seen.found, 0);
    // The search's progress window shows in the help window's groups, where the window manager
    // keeps the modal main window from rising over it.
    ASSERT_FALSE(seen.searchWindows.empty());
    for (const CTransientMapRecorder::Mapped& window : seen.searchWindows) {
        EXPECT_TRUE(window.sameGtkGroup);
        EXPECT_TRUE(window.sameXGroup);
    }
    EXPECT_TRUE(seen.closed);
    if (CHelpViewer* viewer = m_dlg->GetHelpViewer()) viewer->Close();
}

TEST_F(MainDialogTest, HelpViewerCopesWithAMissingBookOrTopic) {
    OpenDialog();
    const size_t messages = m_answers->Texts().size();
    CHelpViewer viewer;
    EXPECT_FALSE(viewer.DisplayTopic(m_dir.Path() + "nothing.chm::/x/y.html"));
    ASSERT_EQ(m_answers->Texts().size(), messages + 1);
    EXPECT_TRUE(m_answers->Texts().back().Contains("nothing.chm"));
    // A file that is not a book.
    WriteBytes(m_dir.Path() + "broken.chm", "not a zip");
    EXPECT_FALSE(viewer.DisplayTopic(m_dir.Path() + "broken.chm::/x.html"));
    if (!wxFileExists(m_dir.Path() + "z-clipshift.chm")) GTEST_SKIP() << "the help book was not built";
    // A topic the book lacks shows the book's first page.
    EXPECT_TRUE(viewer.DisplayTopic(m_dir.Path() + "z-clipshift.chm::/z-clipshift/missing.html"));
    EXPECT_TRUE(viewer.IsShown());
    EXPECT_FALSE(viewer.GetOpenedPage().empty());
    viewer.Close();
}

// Help > Feedback on a desktop without a mail program: nothing looks at the request's result, so
// nothing is shown either (the toolkit's own English error would be a log message box; the
// fixture's log fails the test on any error logged).
TEST_F(MainDialogTest, FeedbackWithoutAMailProgramShowsNoMessage) {
    OpenDialog();
    const size_t messages = m_answers->Texts().size();
    // No handler for mail links: no desktop files and no opener on the path.
    const wxString empty = m_dir.Path() + "no-handlers";
    ASSERT_TRUE(MakeFolder(empty));
    wxString path;
    wxGetEnv("PATH", &path);
    wxSetEnv("PATH", empty);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        wxSetEnv(name, empty);
    ASSERT_TRUE(ChooseFromPopup(3, 'h', false, "f"));
    PumpFor(300);
    wxSetEnv("PATH", path);
    for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        wxUnsetEnv(name);
    EXPECT_EQ(m_answers->Texts().size(), messages);
}
