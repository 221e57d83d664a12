// The Exit command under the program's own application object: its question, and the close it
// shares with the window's close box (settings written, the run and the probes ended, tasks freed).
#include "dialog_fixture.h"

#include "command_ids.h"
#include "convert_run.h"
#include "ini.h"
#include "probe.h"
#include "startup.h"
#include "task_item.h"

#include <X11/Xlib.h>
#include <cerrno>
#include <csignal>
#include <memory>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

namespace {
// The window manager's close box: WM_DELETE_WINDOW sent to the window through the X server.

enum class Way { MenuItem, ExitButton, CloseBox };

class AppExitTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        // Every start of the encoder, probe or conversion, hangs until it is ended or the test
        // lets it go.
        m_hold = std::make_unique<StandInHold>(m_dir / "hold");
        WriteScript(m_dir / "zarvocore.exe", "echo $$ >> \"$(dirname \"$0\")/pids.txt\"\n" + m_hold->WaitCommand());
    }
    void TearDown() override {
        CCorvaneDlg::s_openDialogForTesting = nullptr;
        // A window left open leaves its probes hanging: they must not reach the next test.
        ShutdownProbeThreads();
        MainDialogTest::TearDown();
        m_hold.reset();
    }

    // The window as the application runs it, with two tasks added through the open dialog (their
    // probe thread hangs in its probe) and a run whose first pass hangs in its own.
    void OpenBusyWindow() {
        OpenDialog();
        wxTheApp->SetTopWindow(m_dlg);
        // Start-up messages (such as a missing preview library) are not the exit's.
        m_answers->Reset({IDOK});
        m_dlg->m_edDestination->SetValue(m_dir / "out");
        for (const char* name : {"a.avi", "b.avi"})
            WriteBytes(m_dir / name, "x");
        CCorvaneDlg::s_openDialogForTesting = [this](wxFileDialog&, wxArrayString* paths) {
            paths->Add(m_dir / "a.avi");
            paths->Add(m_dir / "b.avi");
            return wxID_OK;
        };
        m_dlg->m_btnAddFile->Click();
        ASSERT_EQ(g_TaskMap.size(), 2u);
        m_dlg->m_btnConvertAll->Click();
        // The probe thread's two probes can run side by side; the run's probe follows.
        ASSERT_TRUE(
            PumpUntil([this] { return Pids().size() >= 3 && g_pConvertThread.load() != nullptr; }, kWaitMs));
        PumpFor(300);
    }

    std::vector<long> Pids() const {
        std::vector<long> pids;
        wxStringTokenizer lines(wxString::FromUTF8(ReadBytes(m_dir / "pids.txt")), "\n");
        while (lines.HasMoreTokens())
            pids.push_back(wxAtol(lines.GetNextToken()));
        return pids;
    }

    // Asks the window to close the way a user does.
    void Close(Way way) {
        wxUIActionSimulator user;
        switch (way) {
        case Way::MenuItem:
            // File > Exit from the bar's own popup, with the keyboard: Alt+F, then the item's "x".
            EXPECT_TRUE(ChooseFromPopup(0, 'F', false, "x"));
            break;
        case Way::ExitButton:
            user.MouseMove(m_dlg->m_btnExit->GetScreenRect().GetPosition() + m_dlg->m_btnExit->GetSize() / 2);
            PumpFor(30);
            user.MouseClick();
            break;
        case Way::CloseBox:
            PressCloseBox(m_dlg);
            break;
        }
        PumpFor(300);
    }

    // Waits until the window has asked `count` questions; true when it has.
    bool Asked(size_t count) {
        return PumpUntil([&] { return m_answers->Texts().size() >= count; }, kWaitMs);
    }

    static bool Alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

    // How long a step may take at most: a bound on a hang, far beyond what a busy machine takes.
    static constexpr int kWaitMs = 120000;
    std::unique_ptr<StandInHold> m_hold;
};

const char* const kExitQuestion = "确认退出？";
} // namespace

TEST_F(AppExitTest, CancelKeepsTheWindowItsTasksAndItsRunWhicheverWayItIsAsked) {
    const struct {
        Way way;
        std::vector<int> answers;
        std::vector<wxString> asked;
    } cases[] = {
        {Way::MenuItem, {IDCANCEL}, {wxString::FromUTF8(kExitQuestion)}},
        {Way::ExitButton, {IDCANCEL}, {wxString::FromUTF8(kExitQuestion)}},
        // OK to Exit, then Cancel to the question of the running conversion.
        {Way::MenuItem, {IDOK, IDCANCEL}, {wxString::FromUTF8(kExitQuestion), "@7"}},
        {Way::CloseBox, {IDCANCEL}, {"@7"}},
    };
    OpenBusyWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.way));
        m_answers->Reset(c.answers);
        Close(c.way);
        std::vector<wxString> asked = c.asked;
        for (wxString& text : asked)
            if (text == "@7") text = g_SystemSettings.m_LangTable.Lookup("@7");
        EXPECT_TRUE(Asked(asked.size()));
        EXPECT_EQ(m_answers->Texts(), asked);
        EXPECT_TRUE(m_dlg->IsShown());
        EXPECT_EQ(g_TaskMap.size(), 2u);
        EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 2);
        EXPECT_TRUE(m_dlg->m_bConverting);
        EXPECT_EQ(m_dlg->m_bStopRequested, 0);
        EXPECT_EQ(GetPrivateProfileInt("SYSTEM", "INIMODE", 0, g_SystemSettings.m_strIniPath), 0);
    }
    for (long pid : Pids())
        EXPECT_TRUE(Alive(pid)) << pid;
}

TEST_F(AppExitTest, OkClosesTheWindowAsTheCloseBoxDoes) {
    for (Way way : {Way::MenuItem, Way::ExitButton, Way::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(way));
        OpenBusyWindow();
        const std::vector<long> pids = Pids();
        m_answers->Reset({IDOK});
        // The stand-ins are still held: the window closes only by ending them, never by waiting
        // for them to end.
        Close(way);
        ASSERT_TRUE(PumpUntil([this] { return !m_dlg->IsShown(); }, kWaitMs));
        // The close box asks only about the running conversion; Exit asks first.
        std::vector<wxString> asked = {g_SystemSettings.m_LangTable.Lookup("@7")};
        if (way != Way::CloseBox) asked.insert(asked.begin(), wxString::FromUTF8(kExitQuestion));
        EXPECT_EQ(m_answers->Texts(), asked);
        // Settings written, the run and every probe ended, the tasks freed.
        EXPECT_EQ(GetPrivateProfileInt("SYSTEM", "INIMODE", 0, g_SystemSettings.m_strIniPath), 1);
        EXPECT_TRUE(g_pConvertThread.load() == nullptr);
        EXPECT_FALSE(m_dlg->m_bConverting);
        EXPECT_TRUE(g_TaskMap.empty());
        {
            std::lock_guard<std::mutex> lock(g_EncoderLock);
            EXPECT_EQ(g_hEncoderProcess, nullptr);
        }
        EXPECT_GE(pids.size(), 3u);
        for (long pid : pids)
            EXPECT_FALSE(Alive(pid)) << pid;
        CloseDialog();
        WritePrivateProfileString("SYSTEM", "INIMODE", "0", g_SystemSettings.m_strIniPath);
        wxRemoveFile(m_dir / "pids.txt");
    }
}
