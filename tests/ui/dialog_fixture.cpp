// The main dialog's test fixture and event helpers.
#include "dialog_fixture.h"

#include "codepage.h"
#include "command_ids.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "menu_bar.h"
#include "paths.h"
#include "profile_list.h"
#include "registry.h"
#include "startup.h"
#include "status_bar_ex.h"
#include "task_item.h"
#include "utils.h"
#include "visual_manager.h"

#include <chrono>
#include <filesystem>
#include <gtk/gtk.h>
#include <thread>
#include <utility>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

// Xlib last: its macros (None, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

// Drives the main dialog through a real GTK/X11 display for UI tests. SetUp copies the app's data
// into a scratch folder, points the registry there and installs a log target; a namespace-scope
// object installs an assertion handler, so wx assertions and errors fail the test instead of
// opening message boxes. OpenDialog resets global state, shows the dialog at a requested client
// size and binds a menu-open handler that runs the action stored in m_whileOpen, which
// OpenMenuWith and ContextMenuWith set. They therefore need OpenDialog first. The remaining
// helpers synthesize input (clicks, typing, accelerators, the close box) and collect visible
// texts; TearDown closes the dialog and undoes the redirections.
wxBitmap CaptureWindow(wxWindow* window) {
    window->Refresh();
    window->Update();
    PumpFor(50);
    const wxSize size = window->GetSize();
    wxBitmap capture(size.x, size.y, 24);
    wxMemoryDC memory(capture);
    wxWindowDC source(window);
    memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    memory.SelectObject(wxNullBitmap);
    return capture;
}

namespace {
// Recreates the directory tree under to but copies only .ini files, skipping every directory named
// help at any depth; the target is created even when from cannot be opened.
void CopyTree(const wxString& from, const wxString& to) {
    wxFileName::Mkdir(to, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    wxDir dir(from);
    if (!dir.IsOpened()) return;
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name)) {
        const wxString source = from + "/" + name;
        if (wxDirExists(source)) {
            // The help sources become the built book; they are not part of the folder.
            if (name != "help") CopyTree(source, to + "/" + name);
        } else if (name.EndsWith(".ini")) {
            wxCopyFile(source, to + "/" + name);
        }
    }
}

// A wx assertion would open a dialog and stall the suite under the test display: it fails the test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    // ADD_FAILURE marks the test failed but lets it run on, so one assertion reports every later
    // problem too.
    ADD_FAILURE() << "wx assertion failed: " << cond.utf8_string() << " " << msg.utf8_string() << " in "
                  << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}
// wx's log messages would open message boxes too: they go to standard error, and errors fail the test.
class CTestLog : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
        // Levels at or below wxLOG_Error (fatal errors and errors) fail the test; warnings,
        // messages and debug output only go to standard error.
        if (level <= wxLOG_Error) ADD_FAILURE() << "wx error logged: " << msg.utf8_string();
        else fprintf(stderr, "wx log: %s\n", msg.utf8_str().data());
    }
};

// Its constructor runs during static initialization, so the handler covers every test in the
// binary, before any fixture exists.
struct AssertHandlerInstaller {
    AssertHandlerInstaller() { wxSetAssertHandler(FailOnAssert); }
} g_assertHandlerInstaller;
} // namespace

// Both the default domain (nullptr) and the Gtk domain are hooked, because a handler set for one
// domain does not see the other; each critical or warning bumps m_count and fails the test. The
// lambda has no captures, so it converts to a plain GLogFunc.
ScopedGtkWarningCount::ScopedGtkWarningCount() {
    const GLogFunc count = [](const gchar*, GLogLevelFlags, const gchar* message, gpointer counter) {
        ++*static_cast<int*>(counter);
        ADD_FAILURE() << message;
    };
    const auto levels = GLogLevelFlags(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
    m_handler = g_log_set_handler(nullptr, levels, count, &m_count);
    m_gtkHandler = g_log_set_handler("Gtk", levels, count, &m_count);
}

// Handlers are removed in reverse order of installation; m_count must stay alive until then, since
// both handlers write through its address.
ScopedGtkWarningCount::~ScopedGtkWarningCount() {
    g_log_remove_handler("Gtk", m_gtkHandler);
    g_log_remove_handler(nullptr, m_handler);
}

// The book's name is appended to folder with no separator, so folder must already end in one; the
// book is copied only if it has been built.
void InstallAppData(const wxString& folder) {
    CopyTree(wxString(CORVANE_SOURCE_DIR) + "data", folder);
    const wxString book = wxString(CORVANE_APP_DIR) + "z-clipshift.chm";
    if (wxFileExists(book)) wxCopyFile(book, folder + "z-clipshift.chm");
}

// The log target goes in first so that failures while copying data already fail the test; the
// previous target is deleted. The folder and registry are redirected before any dialog code can
// read settings.
void MainDialogTest::SetUp() {
    delete wxLog::SetActiveTarget(new CTestLog);
    InstallAppData(m_dir.Path());
    m_folder = std::make_unique<ScopedAppFolder>(m_dir.Path());
    SetRegistryKey(kRegistryKey);
    SetRegistryFolderForTesting(m_dir.Path() + "config");
    m_answers = std::make_unique<ScopedMessageBoxAnswerer>();
}

// Clears globals that an earlier test in the same process may have left: tasks, global setting,
// profile files, popup index and visual look.
void MainDialogTest::StartApplication() {
    InitProductStrings();
    g_SystemSettings.Load();
    SelectStartupLanguage(&g_SystemSettings);
    g_strWindowTitle = g_strProductTitle;
    g_nPopupIndex = 0;
    FreeAllTasks();
    ClearGlobalSetting();
    g_ProfileFiles.clear();
    CVisualManager::Get().ResetLook();
}

CCorvaneDlg* MainDialogTest::OpenDialog(const wxSize& client) {
    StartApplication();
    m_dlg = new CCorvaneDlg(nullptr);
    EXPECT_TRUE(m_dlg->CreateDialog());
    m_dlg->SetPosition(wxPoint(0, 0));
    m_dlg->SetClientSize(client);
    m_dlg->Show();
    m_dlg->Raise();
    // While a popup is open, the test's action runs, then the popup closes as a click elsewhere would.
    m_dlg->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        event.Skip();
        if (!m_whileOpen) return;
        // The action is taken once and cleared explicitly, as a moved-from std::function is not
        // guaranteed empty; OpenMenuWith reads the empty m_whileOpen as proof the popup opened.
        auto action = std::move(m_whileOpen);
        m_whileOpen = nullptr;
        wxMenu* menu = event.GetMenu();
        // CallAfter defers the action until this event has returned, so it sees the popup fully
        // shown; popping it down afterwards ends the menu loop.
        wxTheApp->CallAfter([menu, action] {
            action(menu);
            gtk_menu_popdown(GTK_MENU(menu->m_menu));
        });
    });
    PumpUntil([this] { return m_dlg->IsShownOnScreen(); });
    // The window manager may apply the size late, so the wait has a 1000 ms limit rather than
    // failing on the first check.
    PumpUntil([&] { return m_dlg->GetClientSize() == client; }, 1000);
    PumpFor(50);
    return m_dlg;
}

// Safe to call twice; Destroy is deferred, so the pump lets the window go before its tasks are
// freed.
void MainDialogTest::CloseDialog() {
    if (!m_dlg) return;
    m_dlg->Destroy();
    m_dlg = nullptr;
    PumpFor(20);
    FreeAllTasks();
}

void MainDialogTest::TearDown() {
    // The dialog closes before the folder, registry and answerer it may still use are torn down.
    CloseDialog();
    CCorvaneDlg::s_openUrlForTesting = nullptr;
    SetRegistryFolderForTesting(wxString());
    m_answers.reset();
    m_folder.reset();
}

void MainDialogTest::Resize(const wxSize& client) {
    m_dlg->SetClientSize(client);
    PumpUntil([&] { return m_dlg->GetClientSize() == client; }, 1000);
    PumpFor(30);
}

void MainDialogTest::UseRealEncoder() {
    // Links the built encoder into the scratch folder; std::filesystem::create_symlink throws if
    // the link cannot be made, for example when it already exists.
    std::filesystem::create_symlink(CORVANE_APP_DIR "zarvocore.exe", ToUtf8(m_dir / "zarvocore.exe"));
}

// The task copies the profile and aspect mode of the current global setting; ids continue from
// m_nLastTaskId, so with 3 the new task gets 4.
int MainDialogTest::AddTask(const wxString& path, const wxString& outPath) {
    auto task = std::make_shared<CTaskItem>();
    task->m_szSrcPath = path;
    task->m_szSrcExt = GetFileExt(path).Lower();
    task->m_szProfileName = g_GlobalSetting.m_szProfileName;
    task->m_szProfilePath = g_GlobalSetting.m_szProfilePath;
    task->m_szProfileDesc = g_GlobalSetting.m_szProfileDesc;
    task->m_nAspectMode = g_GlobalSetting.m_nAspectMode;
    task->m_szOutPath = outPath;
    const int id = ++m_dlg->m_nLastTaskId;
    EXPECT_TRUE(InsertTask(id, task));
    m_dlg->SetTaskRow(id, false);
    ++m_dlg->m_nTaskCount;
    m_dlg->UpdateStatusPanes();
    return id;
}

void MainDialogTest::TypeDestination(const wxString& folder) {
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    edit->SetFocus();
    // Selecting everything first makes the typed text replace the old destination; the Tab then
    // moves focus away.
    edit->SelectAll();
    PumpFor(50);
    wxUIActionSimulator keys;
    keys.Text(folder.utf8_str());
    keys.Char(WXK_TAB);
    PumpFor(150);
}

void MainDialogTest::ClickRow(int row, bool add) { ::ClickRow(m_dlg->m_wndTaskList, row, add); }

void MainDialogTest::SelectOnly(const std::vector<int>& rows) {
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    // Sets selection state directly, with no mouse events, so no click handlers run.
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (int row : rows)
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

bool MainDialogTest::OpenMenuWith(int pos, std::function<void(wxMenu*)> action) {
    m_whileOpen = std::move(action);
    m_dlg->m_wndMenuBar->OpenPopup(pos);
    PumpFor(10);
    // Opening is judged only by whether the menu-open handler consumed the action during the 10 ms
    // pump.
    const bool opened = !m_whileOpen;
    m_whileOpen = nullptr;
    return opened;
}

// Opens popup pos with a mouse click on its title or with Alt plus accel, then types keys once the
// menu has opened; returns whether the menu opened and then closed before PumpUntil gave up.
bool MainDialogTest::ChooseFromPopup(int pos, char accel, bool mouse, const std::string& keys, bool keepFocus) {
    m_dlg->Raise();
    if (!keepFocus) m_dlg->m_wndTaskList->SetFocus();
    PumpFor(100);
    CMenuBarCtrl* bar = m_dlg->m_wndMenuBar;
    wxUIActionSimulator user;
    std::string pending = keys;
    wxMenu* openMenu = nullptr;
    // Should the keys go astray, the popup closes rather than holding the test; counted from its
    // opening, however long a busy machine takes to open it.
    wxTimer safety;
    safety.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (openMenu) gtk_menu_popdown(GTK_MENU(openMenu->m_menu));
    });
    auto onOpen = [&](wxMenuEvent& event) {
        event.Skip();
        if (pending.empty()) return;
        // pending is emptied on the first open, so submenus opened by the typed keys receive
        // nothing.
        const std::string typed = std::exchange(pending, std::string());
        openMenu = event.GetMenu();
        // The 8000 ms limit starts when the menu opens, not when the function starts.
        safety.StartOnce(8000);
        wxTheApp->CallAfter([&user, typed] {
            for (char key : typed)
                user.Char(key);
        });
    };
    m_dlg->Bind(wxEVT_MENU_OPEN, onOpen);
    if (mouse) {
        const wxRect bars = bar->GetScreenRect();
        // Estimates the title's position: 6 px plus, per earlier title, its text width with menu
        // codes stripped and 16 px; titles 30 and 40 px wide put pos 2 at 6+46+56 = 108.
        int x = 6;
        for (int before = 0; before < pos; ++before)
            x += bar->GetTextExtent(wxStripMenuCodes(bar->GetPopupTitle(before))).x + 16;
        user.MouseMove(bars.GetPosition() + wxPoint(x, bars.height / 2));
        PumpFor(50);
        user.MouseClick();
    } else {
        user.Char(accel, wxMOD_ALT);
    }
    const bool done = PumpUntil([&] { return openMenu != nullptr && bar->GetOpenPopup() == -1; });
    safety.Stop();
    // onOpen captures locals by reference, so it must be unbound before they go out of scope.
    m_dlg->Unbind(wxEVT_MENU_OPEN, onOpen);
    PumpFor(100);
    return done;
}

bool MainDialogTest::ContextMenuWith(const wxPoint& screen, std::function<void(wxMenu*)> action) {
    m_whileOpen = std::move(action);
    // A synthesized context-menu event at the given screen point goes through the list's own
    // handler, and the same m_whileOpen mechanism reports whether a menu opened.
    wxContextMenuEvent event(wxEVT_CONTEXT_MENU, m_dlg->m_wndTaskList->GetId(), screen);
    event.SetEventObject(m_dlg->m_wndTaskList);
    m_dlg->m_wndTaskList->GetEventHandler()->ProcessEvent(event);
    PumpFor(10);
    const bool opened = !m_whileOpen;
    m_whileOpen = nullptr;
    return opened;
}

std::vector<wxString> MainDialogTest::Labels(wxMenu* menu) {
    std::vector<wxString> labels;
    // Separators appear as "-" so expected lists can show their positions.
    for (wxMenuItem* item : menu->GetMenuItems()) labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel());
    return labels;
}

std::vector<wxString> MainDialogTest::VisibleTexts() const {
    std::vector<wxString> texts;
    // Collects the label of each listed control id, in this order, followed by tooltips, column
    // headers, a status pane and menu texts.
    for (int id : {1068, 32778, 32791, 32779, 57665, 1048, 1049, 1039}) texts.push_back(m_dlg->GetDlgItem(id)->GetLabel());
    for (CImageButton* b : {m_dlg->m_btnConvertAll, m_dlg->m_btnStopConvert, m_dlg->m_btnConvertSelected,
                            m_dlg->m_btnPlay, m_dlg->m_btnPause, m_dlg->m_btnStop, m_dlg->m_btnSetStart,
                            m_dlg->m_btnSetStop})
        texts.push_back(b->GetToolTipText());
    for (int column = 0; column < 7; ++column) {
        wxListItem item;
        // Without the text mask GetColumn does not fill in the header text.
        item.SetMask(wxLIST_MASK_TEXT);
        m_dlg->m_wndTaskList->GetColumn(column, item);
        texts.push_back(item.GetText());
    }
    texts.push_back(m_dlg->m_wndStatusBar->GetPaneText(1));
    for (int pos = 0; pos < m_dlg->m_wndMenuBar->GetPopupCount(); ++pos) texts.push_back(m_dlg->m_wndMenuBar->GetPopupTitle(pos));
    for (int id : {ID_FILE_ADD, ID_EDIT_SELECT_ALL, ID_EDIT_DELETE, ID_EDIT_PLAY, ID_PERSONAL_SET, ID_VIEW_PROPERTY,
                   ID_HELP_CONTENTS, ID_HELP_FEEDBACK, ID_HELP_ABOUT, ID_VIEW_PREVIEW, 57665})
        texts.push_back(m_dlg->m_wndMenuBar->GetItemText(id));
    return texts;
}

void ClickMiddleOf(wxWindow* window) {
    wxUIActionSimulator mouse;
    // Moves to the window's centre: its screen origin plus half its size.
    mouse.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    PumpFor(50);
    mouse.MouseClick();
}

void PressCloseBox(wxWindow* window) {
    GdkWindow* gdkWindow = gtk_widget_get_window(static_cast<GtkWidget*>(window->GetHandle()));
    // Needs the X11 backend; the assertion ends the helper early on any other display.
    ASSERT_TRUE(gdkWindow && GDK_IS_X11_WINDOW(gdkWindow));
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(gdkWindow);
    // A WM_PROTOCOLS message carrying WM_DELETE_WINDOW is what a window manager sends when the
    // close box is pressed.
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, event.xclient.window, False, NoEventMask, &event);
    // XFlush sends the message at once instead of waiting for the next output flush.
    XFlush(display);
}

void ClickRow(CListCtrlEx* list, int row, bool add) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    // Aims 20 px in from the row's left edge, at its vertical middle.
    const wxPoint at = list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2));
    // Two clicks on one spot within GTK's double-click time (400 ms) would make a double click,
    // which the list takes as an activation and not as a second click.
    static wxPoint lastAt;
    static std::chrono::steady_clock::time_point lastClick;
    const auto sinceLast =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastClick).count();
    // lastAt and lastClick are static, so they are shared by every list and test; a click on the
    // same spot 120 ms after the last waits 380 ms more.
    if (at == lastAt && sinceLast < 500) PumpFor(static_cast<int>(500 - sinceLast));
    wxUIActionSimulator sim;
    sim.MouseMove(at);
    PumpFor(30);
    if (add) sim.KeyDown(WXK_CONTROL);
    sim.MouseClick();
    lastAt = at;
    lastClick = std::chrono::steady_clock::now();
    // Control is released only after the click, so the click is seen as adding to the selection.
    if (add) sim.KeyUp(WXK_CONTROL);
    PumpFor(add ? 250 : 80);
}

void ClickBelowRows(CListCtrlEx* list) {
    wxRect last;
    // Fails when the list is empty, since row -1 has no rectangle; the click lands 40 px below the
    // last row and 40 px in.
    ASSERT_TRUE(list->GetItemRect(list->GetItemCount() - 1, last));
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(last.x + 40, last.GetBottom() + 40)));
    PumpFor(30);
    sim.MouseClick();
    PumpFor(80);
}
