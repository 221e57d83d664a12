// The conversion run of the main dialog: Convert All, Convert Selected, Stop Convert, closing the
// window, the worker's two passes over the task list and each task's encoder process.
//
// The worker never touches a window itself: every read or change of a control goes through
// RunOnUiThread, which runs it on the user-interface thread and waits. Rows are found by their
// task id at each call, so a row deleted or moved while the run works on it is never confused
// with another; a deleted task's updates are dropped, and the task itself stays alive through
// the run's shared_ptr until the run lets go of it.
#include "convert_run.h"
#include "corvane_dlg.h"

#include "command_line.h"
#include "convert_info_dlg.h"
#include "file_info.h"
#include "folder_edit.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "probe.h"
#include "process.h"
#include "profile_list.h"
#include "progress.h"
#include "progress_ctrl_ex.h"
#include "run_log.h"
#include "startup.h"
#include "status_bar_ex.h"
#include "task_item.h"
#include "task_run.h"
#include "ui_services_wx.h"
#include "uithread.h"
#include "utils.h"

#include <optional>
#include <set>
#include <type_traits>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/utils.h>

std::atomic<std::thread*> g_pConvertThread{nullptr};
CChildProcess* g_hEncoderProcess = nullptr;
std::mutex g_EncoderLock;

namespace {
// Orders the store of g_pConvertThread after a start before the worker's clearing at its end,
// so a run that ends at once never leaves the global set.
std::mutex g_StartLock;

// The run's own probes (its first pass): Stop Convert and closing end them like its encoder.
CProbeStop g_RunProbeStop;

// Runs `fn` on the user-interface thread and hands back its result.
template <class F> auto OnUi(F&& fn) -> decltype(fn()) {
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        RunOnUiThread([&] { fn(); });
    } else {
        std::optional<R> result;
        RunOnUiThread([&] { result.emplace(fn()); });
        return std::move(*result);
    }
}

wxString LangText(const char* key) {
    return OnUi([key] { return g_SystemSettings.m_LangTable.Lookup(key); });
}

// What the run needs to know of one row, read in one step on the user-interface thread.
struct RowView {
    bool exists = false; // the row index is inside the list
    bool take = false;   // the run takes it: every row, or only selected rows
    long id = 0;
    wxString status;
};

// Ends the run on every way out: the overall bar, the worker global, the converting flag, then
// the two convert buttons.
struct RunEnd {
    CCorvaneDlg* dlg;
    ~RunEnd() {
        OnUi([this] { dlg->m_wndProgress->SetPos(0); });
        {
            std::lock_guard<std::mutex> lock(g_StartLock);
            g_pConvertThread = nullptr;
        }
        dlg->m_bConverting = 0;
        OnUi([this] {
            dlg->m_btnConvertAll->Enable(true);
            dlg->m_btnConvertSelected->Enable(true);
        });
    }
};

} // namespace

// ---- Worker registry ----

CConvertWorkers::~CConvertWorkers() {
    for (auto& w : m_workers)
        if (w->thread.joinable()) w->thread.join();
}

bool CConvertWorkers::AllEnded() const {
    for (const auto& w : m_workers)
        if (!w->ended) return false;
    return true;
}

void CConvertWorkers::JoinEnded() {
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if ((*it)->ended) {
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Commands ----

void CCorvaneDlg::StartConvertThread() {
    if (m_bClosing) return;
    if (!m_pConvertWorkers) m_pConvertWorkers = std::make_shared<CConvertWorkers>();
    std::lock_guard<std::mutex> lock(g_StartLock);
    g_pConvertThread = m_pConvertWorkers->Start([this] { ConvertThreadProc(this); });
}

unsigned CCorvaneDlg::ConvertThreadProc(void* param) {
    static_cast<CCorvaneDlg*>(param)->ConvertTasks();
    return 1;
}

void CCorvaneDlg::OnConvertAll() {
    m_bConvertSelected = 0;
    if (m_wndTaskList->GetItemCount() < 1) return;
    StartConvertThread();
    m_btnConvertAll->Enable(true);
}

void CCorvaneDlg::OnConvertSelected() {
    m_bConvertSelected = 1;
    if (m_wndTaskList->GetItemCount() < 1) return;
    if (m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == -1)
        m_wndTaskList->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    StartConvertThread();
    m_btnConvertAll->Enable(true);
}

void CCorvaneDlg::OnStopConvert() {
    if (!m_bConverting) return;
    m_bStopRequested = 1;
    g_RunProbeStop.Stop();
    {
        std::lock_guard<std::mutex> lock(g_EncoderLock);
        if (g_hEncoderProcess) {
            g_hEncoderProcess->Terminate();
            g_hEncoderProcess = nullptr;
        }
    }
    g_pConvertThread = nullptr;
}

void CCorvaneDlg::OnClose(wxCloseEvent& event) {
    // A second close while the first waits for the worker changes nothing.
    if (m_bClosing) {
        if (event.CanVeto()) event.Veto();
        return;
    }
    if (g_pConvertThread && event.CanVeto()) {
        if (AppMessageBox(g_SystemSettings.m_LangTable.Lookup("@7"), MB_OKCANCEL) != IDOK) {
            event.Veto();
            return;
        }
    }
    m_bClosing = true;
    g_SystemSettings.SetIniMode(1);
    OnStopConvert();
    // The worker's window calls run on this thread, so the wait keeps dispatching them.
    WaitForConvertWorkers();
    // No probe thread may outlive the tasks it works on.
    ShutdownProbeThreads();
    FreeAllTasks();
    event.Skip(); // the dialog's own close handling ends it
}

void CCorvaneDlg::WaitForConvertWorkers() {
    if (!m_pConvertWorkers) return;
    DispatchUntil([this] { return m_pConvertWorkers->AllEnded(); });
    m_pConvertWorkers->JoinEnded();
}

void CCorvaneDlg::EndConvertRunForDestroy() {
    if (!m_pConvertWorkers) return;
    m_bClosing = true;
    OnStopConvert();
    WaitForConvertWorkers();
}

// ---- The run ----

namespace {
// The first row, from the top, whose task this pass has not met yet. Walking by task ids rather
// than by row numbers keeps the pass on course when rows above are deleted during the run; rows
// added meanwhile are met in their turn.
RowView NextRow(CCorvaneDlg* dlg, const std::set<long>& met) {
    return OnUi([dlg, &met] {
        RowView view;
        CListCtrlEx* list = dlg->m_wndTaskList;
        const long rows = list->GetItemCount();
        for (long row = 0; row < rows; ++row) {
            const long id = dlg->TaskIdOfRow(row);
            if (met.count(id)) continue;
            view.exists = true;
            view.take = !dlg->m_bConvertSelected || dlg->IsRowSelected(row);
            view.id = id;
            view.status = list->GetItemText(row, CCorvaneDlg::kStatusColumn);
            break;
        }
        return view;
    });
}

// Sets a cell of task `id`'s row, when the row is still there.
void SetTaskCell(CCorvaneDlg* dlg, long id, int column, const wxString& text) {
    OnUi([&] {
        const long row = dlg->RowOfTask(id);
        if (row >= 0) dlg->m_wndTaskList->SetItem(row, column, text);
    });
}

void SetMessagePane(CCorvaneDlg* dlg, const wxString& text) {
    OnUi([&] { dlg->m_wndStatusBar->SetPaneText(CCorvaneDlg::kMessagePane, text, true); });
}

// First pass for one task: probes a file that has no duration yet. False after an empty probe.
bool EnsureFileInfo(CCorvaneDlg* dlg, long taskId, const std::shared_ptr<CTaskItem>& task) {
    wxString srcPath;
    std::unique_ptr<CFileInfo> info;
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        if (task->m_pFileInfo && !task->m_pFileInfo->m_szDurationSec.empty()) return true;
        srcPath = task->m_szSrcPath.Get();
        info = task->m_pFileInfo ? std::make_unique<CFileInfo>(*task->m_pFileInfo)
                                 : std::make_unique<CFileInfo>();
    }
    const wxString report = RunInfoProbe(srcPath, "-i", &g_RunProbeStop);
    // A probe ended by Stop Convert or the close ends the run without a word.
    if (g_RunProbeStop.Stopped()) return false;
    if (report.empty()) {
        // The row tells which file could not be read (nor answered at all), as a failed task does.
        OnUi([&] {
            const long row = dlg->RowOfTask(taskId);
            if (row < 0) return;
            dlg->m_wndTaskList->SetRowColors(row, kRowColourFailed, CListCtrlEx::kKeepColor);
            dlg->m_wndTaskList->SetItem(row, CCorvaneDlg::kStatusColumn, kStatusFailed);
        });
        AppMessageBox("Error Reading File info,Converting Stoped!", MB_OK);
        return false;
    }
    // What the parse found is kept even when it is incomplete; the duration in whole seconds stays
    // as the probe thread left it.
    ParseFileInfo(srcPath, report, info.get());
    StoreFileInfo(task, std::move(info));
    return true;
}

double LengthOf(const CTaskItem& task) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    return TaskLength(task.m_nClipLength, task.m_nStartTime, task.m_pFileInfo.get());
}

// The folder that tasks without one of their own write into: what Destination shows, or, when it
// shows nothing (the field was emptied: an empty folder is refused and the text stays as typed),
// the folder last accepted there. Empty when no folder was ever set.
wxString DestinationInForce(CCorvaneDlg* dlg) {
    return OnUi([dlg] {
        const wxString shown = dlg->m_edDestination->GetValue();
        if (!wxString(shown).Trim(true).Trim(false).empty()) return shown;
        auto lock = LockCurrentProfile();
        return g_GlobalSetting.m_szOutDir;
    });
}

// The run of a task as its row shows it. Every call runs on the user-interface thread and finds
// the row by the task's id at that moment: a row deleted while its task converts has its updates
// dropped.
class CTaskRowView : public CTaskRunView {
  public:
    CTaskRowView(CCorvaneDlg* dlg, long taskId) : m_dlg(dlg), m_taskId(taskId) {}

    wxString LangText(const char* key) override { return ::LangText(key); }
    void Say(const wxString& text) override { AppMessageBox(text, MB_OK); }
    void ShowProfile(const wxString& profile) override {
        SetTaskCell(m_dlg, m_taskId, CCorvaneDlg::kProfileColumn, profile);
    }
    void ShowOutputPath(const wxString& path) override {
        SetTaskCell(m_dlg, m_taskId, CCorvaneDlg::kOutPathColumn, path);
    }

    void ShowStart(const wxString& srcPath, const wxString& outPath) override {
        OnUi([&] {
            m_dlg->m_wndStatusBar->SetPaneText(CCorvaneDlg::kMessagePane, FormatConvertingMessage(srcPath, outPath),
                                               true);
            const long row = m_dlg->RowOfTask(m_taskId);
            if (row < 0) return;
            CListCtrlEx* list = m_dlg->m_wndTaskList;
            list->SetRowColors(row, kRowColourConverting, CListCtrlEx::kKeepColor);
            list->m_nProgressItem = row;
            list->m_nProgressPos = 0;
            list->m_bProgressActive = 1;
            list->UpdateProgress();
            m_dlg->m_btnStopConvert->Enable(true);
            list->SetItem(row, CCorvaneDlg::kStatusColumn, wxString());
        });
    }

    // g_hEncoderProcess is read and written only under g_EncoderLock, so Stop Convert never
    // terminates a process object that the run destroys.
    void SetEncoder(CChildProcess* process) override {
        std::lock_guard<std::mutex> lock(g_EncoderLock);
        if (process) {
            g_hEncoderProcess = m_encoder = process;
        } else if (m_encoder) {
            if (g_hEncoderProcess == m_encoder) g_hEncoderProcess = nullptr;
            m_encoder = nullptr;
        }
    }

    void ShowProgress(const ProgressStep& step, const wxString& text) override {
        OnUi([&] {
            CListCtrlEx* list = m_dlg->m_wndTaskList;
            const long row = m_dlg->RowOfTask(m_taskId);
            if (step.percentChanged) list->m_nProgressPos = step.percent;
            if (step.seeking) {
                m_dlg->m_wndStatusBar->SetPaneText(CCorvaneDlg::kMessagePane, kStatusSeeking, true);
                if (row >= 0) list->SetItem(row, CCorvaneDlg::kStatusColumn, kStatusSeeking);
                return;
            }
            if (step.showChunk) {
                m_dlg->m_wndStatusBar->SetPaneText(CCorvaneDlg::kMessagePane, text, true);
                if (row >= 0) {
                    list->m_nProgressItem = row;
                    list->UpdateProgress();
                } else {
                    // The row went while its task converts: its bar must not sit on another row.
                    list->m_bProgressActive = 0;
                    list->HideProgress();
                }
            }
            if (step.overallChanged) m_dlg->m_wndProgress->SetPos(step.overall);
        });
    }

    void HideProgress() override {
        OnUi([this] {
            m_dlg->m_wndTaskList->m_bProgressActive = 0;
            m_dlg->m_wndTaskList->HideProgress();
        });
    }

    void ShowOutcome(TaskOutcome outcome) override {
        const COLORREF colour = outcome == TaskOutcome::Completed ? kRowColourCompleted : kRowColourFailed;
        OnUi([&] {
            const long row = m_dlg->RowOfTask(m_taskId);
            if (row >= 0) m_dlg->m_wndTaskList->SetRowColors(row, colour, CListCtrlEx::kKeepColor);
            wxBell();
        });
    }

    void ShowConvertInfo(const wxString& srcPath, const wxString& output, const wxString& cmdLine) override {
        OnUi([&] {
            CConvertInfoDlg info(nullptr);
            info.m_strSource = srcPath;
            info.m_strOutput = output;
            info.m_strCmdLine = cmdLine;
            info.DoModal();
        });
    }

    void ShowResult(const wxString& status, const wxString& message) override {
        SetTaskCell(m_dlg, m_taskId, CCorvaneDlg::kStatusColumn, status);
        SetMessagePane(m_dlg, message);
    }

  private:
    CCorvaneDlg* m_dlg;
    long m_taskId;
    CChildProcess* m_encoder = nullptr;
};
} // namespace

bool CCorvaneDlg::PrepareTaskOutput(const wxString& source, long taskId, const wxString& destination,
                                    wxString* output, COptionList* options) {
    CTaskRowView row(this, taskId);
    return PrepareProfileOutput(row, source, destination, output, options, nullptr);
}

void CCorvaneDlg::ConvertTasks() {
    BYTE expected = 0;
    if (!m_bConverting.compare_exchange_strong(expected, 1)) return;
    m_bStopRequested = 0;
    g_RunProbeStop.Reset();
    RunEnd end{this};
    OnUi([this] { OnStop(); });

    try {
        CRunTotals run;

        std::set<long> met;
        for (;;) {
            const RowView view = NextRow(this, met);
            if (!view.exists) break;
            met.insert(view.id);
            if (!view.take) continue;
            std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(view.id));
            if (!task) continue;
            if (!EnsureFileInfo(this, view.id, task)) return;
            run.total += LengthOf(*task);
        }
        OnUi([this] { m_wndProgress->SetPos(0); });

        bool answeredOk = false;
        bool toldPathTooLong = false;
        met.clear();
        for (;;) {
            const RowView view = NextRow(this, met);
            if (!view.exists) break;
            met.insert(view.id);
            if (!view.take) continue;
            if (m_bStopRequested) return;
            std::optional<CTaskSnapshot> snap = SnapshotTask(static_cast<unsigned>(view.id));
            if (!snap) continue;

            const double length =
                TaskLength(snap->m_nClipLength, snap->m_nStartTime,
                           snap->m_FileInfo ? &*snap->m_FileInfo : nullptr);

            if (view.status.CmpNoCase(kStatusCompleted) == 0 && !answeredOk) {
                const wxString question = FormatStrings(LangText("@9"), {snap->m_strSrcPath});
                if (AppMessageBox(question, MB_OKCANCEL) != IDOK) {
                    run.total -= length;
                    continue;
                }
                answeredOk = true;
            }

            CTaskRowView row(this, view.id);
            CTaskRun task(row, std::move(*snap), &g_RunProbeStop);
            const bool needsDestination = task.NeedsDestination();
            const wxString dest = DestinationInForce(this);
            if (needsDestination && dest.empty()) {
                // Said once, in the user's language: every later task would meet the same.
                AppMessageBox(LangText("@310"), MB_OK);
                return;
            }
            if (needsDestination && MakeFolderOrSay(row, dest).empty()) return;
            // A run that only prints its command lines writes nothing, so it claims no names.
            const CTaskRun::Preparation prepared = task.Prepare(dest, !IsPrintOnlyRunMode());
            if (prepared != CTaskRun::Preparation::Ready) {
                // An output path that does not fit is said once a run; the task is skipped.
                if (prepared == CTaskRun::Preparation::PathTooLong && !toldPathTooLong) {
                    toldPathTooLong = true;
                    AppMessageBox(LangText("@323"), MB_OK);
                }
                continue;
            }
            task.LogCommand();
            // A run that only logs its commands writes nothing and records nothing.
            if (IsPrintOnlyRunMode()) continue;
            if (!RunTaskEncoder(task, length, &run)) return;
        }
    } catch (...) {
        AppMessageBox(LangText("@10"), MB_OK);
    }
}

bool CCorvaneDlg::RunTaskEncoder(CTaskRun& task, double length, CRunTotals* run) {
    return task.RunEncoder(length, run, [this] { return m_bStopRequested != 0; });
}
