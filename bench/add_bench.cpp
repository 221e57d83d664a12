// Adding many files to the real main window: through the per-user socket (one message per path,
// as other programs send them) or through the window's drop target (one drop of every path).
// Prints the time until the last row is in, the worst event-loop reply during the add, the
// resident memory before and after (with where it lies: anonymous pages beside mapped files, the
// heap in use beside what malloc holds free), and, for a drop, the time until every probe has
// stored its result with the processor time the probes took: the encoders' (the reaped children)
// and the window's own, per file, and how many cores they kept busy on average. With --delete, every
// row is then selected and deleted with the Delete command, and the time it took and the worst
// event-loop reply meanwhile are printed.
//
//   corvane_add_bench APP_FOLDER WORK_FOLDER socket|drop COUNT [--probes] [--delete]
//
// APP_FOLDER is a built application folder (the encoder is taken from there); WORK_FOLDER a
// folder of the run's own holding clip.mp4. Run under an X display (bench/add_bench.sh starts Xvfb).
#include "command_ids.h"
#include "command_router.h"
#include "corvane_dlg.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "paths.h"
#include "profile_list.h"
#include "registry.h"
#include "startup.h"
#include "task_item.h"
#include "ui_services_wx.h"
#include "visual_manager.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/init.h>
#include <wx/timer.h>

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A field of /proc/self/status in MiB ("VmRSS:", "RssAnon:", "RssFile:").
double StatusMiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0) return std::stod(line.substr(length)) / 1024.0;
    return 0;
}

double RssMiB() {
    return StatusMiB("VmRSS:");
}

// Where the resident memory lies: anonymous pages (heap, stacks) beside mapped files, and the
// heap's bytes in use beside the free bytes malloc holds.
std::string MemoryDetail() {
    const struct mallinfo2 heap = mallinfo2();
    char text[200];
    std::snprintf(text, sizeof text, "anon %.1f, file %.1f, heap used %.1f, heap free %.1f MiB",
                  StatusMiB("RssAnon:"), StatusMiB("RssFile:"),
                  double(heap.uordblks + heap.hblkhd) / 1048576.0, double(heap.fordblks) / 1048576.0);
    return text;
}

// Measures how long the event loop takes to answer: posts a call, waits for it to run, and
// again every 5 ms. The worst wait is the longest time the window did not answer.
class CPinger {
  public:
    void Start() {
        m_thread = std::thread([this] {
            while (!m_stop) {
                // Idle between measurements, so waiting for the probes does not wake the window.
                if (!Measuring()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                auto answered = std::make_shared<std::atomic<bool>>(false);
                const auto sent = Clock::now();
                wxTheApp->CallAfter([this, answered] {
                    std::lock_guard<std::mutex> lock(m_lock);
                    *answered = true;
                    m_cv.notify_all();
                });
                std::unique_lock<std::mutex> lock(m_lock);
                m_cv.wait(lock, [&] { return *answered || m_stop; });
                const double waited = Seconds(Clock::now() - sent);
                if (m_measuring && waited > m_worst) m_worst = waited;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
            m_cv.notify_all();
        }
        m_thread.join();
    }
    void Measure(bool on) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_measuring = on;
    }
    bool Measuring() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_measuring;
    }
    double Worst() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_worst;
    }
    void ResetWorst() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_worst = 0;
    }

  private:
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_measuring = false;
    double m_worst = 0;
};

int CountProbed() {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    int probed = 0;
    for (const auto& [key, task] : g_TaskMap)
        if (task && task->m_pFileInfo) ++probed;
    return probed;
}

class CBenchApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s APP_FOLDER WORK_FOLDER socket|drop COUNT [--probes] [--delete]\n",
                     argv[0]);
        return 2;
    }
    wxString appFolder = wxString::FromUTF8(argv[1]);
    if (!appFolder.EndsWith("/")) appFolder += "/";
    wxString work = wxString::FromUTF8(argv[2]);
    if (!work.EndsWith("/")) work += "/";
    const std::string mode = argv[3];
    const int count = std::atoi(argv[4]);
    bool waitForProbes = false, deleteRows = false;
    for (int i = 5; i < argc; ++i) {
        waitForProbes = waitForProbes || std::string(argv[i]) == "--probes";
        deleteRows = deleteRows || std::string(argv[i]) == "--delete";
    }

    // The files: one small clip (WORK_FOLDER/clip.mp4, made by the script) under many names (hard
    // links), so every probe reads a real file.
    const std::string clip = std::string(work.utf8_str()) + "clip.mp4";
    if (access(clip.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "no clip at %s\n", clip.c_str());
        return 1;
    }
    wxArrayString paths;
    for (int i = 0; i < count; ++i) {
        const std::string name =
            std::string(work.utf8_str()) + "files/clip_" + std::to_string(100000 + i) + ".mp4";
        if (i == 0) ::mkdir((std::string(work.utf8_str()) + "files").c_str(), 0700);
        if (access(name.c_str(), F_OK) != 0 && ::link(clip.c_str(), name.c_str()) != 0) {
            std::perror("link");
            return 1;
        }
        paths.push_back(wxString::FromUTF8(name));
    }

    // GTK starts as in the program.
    PrepareGtkStart();
    wxApp::SetInstance(new CBenchApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 1;
    EndGtkStart();
    wxTheApp->CallOnInit();
    InstallWxUiServices();
    wxTheApp->SetAppName("Corvane");
    SetMessageBoxHandler([](const wxString& text, const wxString&, unsigned) {
        std::fprintf(stderr, "message box: %s\n", text.utf8_str().data());
        return IDOK;
    });

    // The program as it starts, in the given application folder, with settings of the run's own.
    SetExecutablePathForTesting(appFolder + "Corvane");
    SetRegistryKey(kRegistryKey);
    SetRegistryFolderForTesting(work + "config");
    SetIpcSocketPathForTesting(work + "corvane.sock");
    InitProductStrings();
    g_SystemSettings.Load();
    SelectStartupLanguage(&g_SystemSettings);
    g_strWindowTitle = g_strProductTitle;
    ClearGlobalSetting();

    auto* dlg = new CCorvaneDlg(nullptr);
    if (!dlg->CreateDialog()) return 1;
    dlg->SetClientSize(wxSize(1000, 700));

    CPinger pinger;
    std::string idleDetail, rowsDetail;
    double idleRss = 0, rowsSeconds = -1, rowsRss = 0, probeSeconds = -1;
    double selfCpuStart = 0, childCpuStart = 0, selfCpu = 0, childCpu = 0;
    Clock::time_point addStart;
    std::thread sender;
    enum class Phase { Settle, Adding, AfterRows, Probing, Selected, Deleting, Done } phase = Phase::Settle;
    double deleteSeconds = -1, deleteWorst = 0;
    Clock::time_point deleteStart;
    // After the rows (and the probes) are in: every row selected, then deleted as the user does it.
    auto nextAfterAdding = [&] {
        if (!deleteRows) return Phase::Done;
        dlg->OnSelectAll();
        return Phase::Selected;
    };
    Clock::time_point phaseStart = Clock::now();
    Clock::time_point lastSample = phaseStart;
    double lastSampleRss = 0, probedRss = 0;

    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        const auto now = Clock::now();
        switch (phase) {
        case Phase::Settle:
            if (now - phaseStart < std::chrono::milliseconds(1000)) return;
            idleRss = RssMiB();
            idleDetail = MemoryDetail();
            pinger.Measure(true);
            addStart = Clock::now();
            selfCpuStart = CpuSeconds(RUSAGE_SELF);
            childCpuStart = CpuSeconds(RUSAGE_CHILDREN);
            phase = Phase::Adding;
            if (mode == "socket") {
                sender = std::thread([&paths] {
                    const wxString socket = GetIpcSocketPath();
                    for (const wxString& path : paths)
                        if (!SendIpcMessage(socket, IpcMessageKind::AddFile, path))
                            std::fprintf(stderr, "send failed: %s\n", path.utf8_str().data());
                });
            } else {
                // A drop arrives as one call of the window's drop target with every path.
                auto* target = static_cast<wxFileDropTarget*>(dlg->GetDropTarget());
                target->OnDropFiles(10, 10, paths);
            }
            return;
        case Phase::Adding:
            if (dlg->m_wndTaskList->GetItemCount() < count) return;
            rowsSeconds = Seconds(now - addStart);
            phase = Phase::AfterRows;
            phaseStart = now;
            return;
        case Phase::AfterRows: {
            // Memory is read once the add has settled: no path waiting, the rows drawn and the
            // panes updated (at least 500 ms after the last row), and the resident size steady,
            // changed by less than 0.25 MiB in the last 250 ms (probes a drop started may still
            // store results). After 5 s it is read as it stands.
            if (now - phaseStart < std::chrono::milliseconds(500) || dlg->HasPendingAdds()) return;
            if (now - lastSample < std::chrono::milliseconds(250)) return;
            const double rss = RssMiB();
            const bool steady = std::abs(rss - lastSampleRss) < 0.25;
            lastSample = now;
            lastSampleRss = rss;
            if (!steady && now - phaseStart < std::chrono::seconds(5)) return;
            pinger.Measure(false);
            rowsRss = rss;
            rowsDetail = MemoryDetail();
            phase = waitForProbes && mode == "drop" ? Phase::Probing : nextAfterAdding();
            phaseStart = now;
            break;
        }
        case Phase::Probing:
            // Every 100 ms: counting walks every task under the task lock.
            if (now - phaseStart < std::chrono::milliseconds(100)) return;
            phaseStart = now;
            if (CountProbed() < count) return;
            probeSeconds = Seconds(now - addStart);
            selfCpu = CpuSeconds(RUSAGE_SELF) - selfCpuStart;
            childCpu = CpuSeconds(RUSAGE_CHILDREN) - childCpuStart;
            probedRss = RssMiB();
            phase = nextAfterAdding();
            phaseStart = now;
            break;
        case Phase::Selected:
            // The selection drawn and every reply in before the measuring starts.
            if (now - phaseStart < std::chrono::milliseconds(500)) return;
            pinger.ResetWorst();
            pinger.Measure(true);
            deleteStart = Clock::now();
            dlg->GetCommandRouter()->Execute(ID_EDIT_DELETE);
            phase = Phase::Deleting;
            return;
        case Phase::Deleting:
            // Done once the list is empty and the window has answered since.
            if (dlg->m_wndTaskList->GetItemCount() > 0) return;
            if (deleteSeconds < 0) {
                deleteSeconds = Seconds(now - deleteStart);
                phaseStart = now;
                return;
            }
            if (now - phaseStart < std::chrono::milliseconds(200)) return;
            pinger.Measure(false);
            deleteWorst = pinger.Worst();
            phase = Phase::Done;
            break;
        case Phase::Done:
            break;
        }
        if (phase == Phase::Done) {
            timer.Stop();
            dlg->EndModal(0);
        }
    });
    pinger.Start();
    timer.Start(10);
    dlg->ShowModal();
    pinger.Stop();
    if (sender.joinable()) sender.join();

    std::printf("%-6s %6d files: last row %.3f s, worst reply %.3f s, RSS %.1f MiB (idle %.1f MiB)",
                mode.c_str(), count, rowsSeconds, pinger.Worst(), rowsRss, idleRss);
    if (probeSeconds >= 0)
        std::printf(", probes done %.1f s (RSS then %.1f MiB); CPU per file %.0f ms encoder + %.1f ms "
                    "window, %.1f cores busy",
                    probeSeconds, probedRss, childCpu * 1000 / count, selfCpu * 1000 / count,
                    (childCpu + selfCpu) / probeSeconds);
    std::printf("\n    after: %s\n    idle:  %s\n", rowsDetail.c_str(), idleDetail.c_str());
    if (deleteRows)
        std::printf("    delete %d selected rows: %.3f s, worst reply %.3f s (goal under 0.5 s)\n", count,
                    deleteSeconds, deleteWorst);
    std::fflush(stdout);

    dlg->Destroy();
    wxTheApp->ProcessPendingEvents();
    FreeAllTasks();
    // The window's own clean-up is not measured; leave without running every destructor.
    _exit(0);
}
