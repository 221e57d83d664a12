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
#include "encoder_options.h"
#include "file_info.h"
#include "folder_edit.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "output_check.h"
#include "output_text.h"
#include "paths.h"
#include "probe.h"
#include "process.h"
#include "profile_list.h"
#include "progress.h"
#include "progress_ctrl_ex.h"
#include "run_log.h"
#include "startup.h"
#include "status_bar_ex.h"
#include "task_item.h"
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

// Clears g_hEncoderProcess when the encoder step leaves by any way.
struct EncoderRegistration {
    CChildProcess* process;
    explicit EncoderRegistration(CChildProcess* p) : process(p) {
        std::lock_guard<std::mutex> lock(g_EncoderLock);
        g_hEncoderProcess = process;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(g_EncoderLock);
        if (g_hEncoderProcess == process) g_hEncoderProcess = nullptr;
    }
    ~EncoderRegistration() { Clear(); }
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

// A task of its own added while no output folder was set has its output path straight in "/",
// where the empty folder put it: it has no folder of its own and writes into Destination.
bool HasNoOutputFolder(const CTaskSnapshot& snap) {
    return snap.m_strOutDir.empty() && SplitPath(snap.m_strOutPath).folder == "/";
}

// The folder `path` made as MakeFolderPath makes it; empty, once "@12" has been said, when it
// cannot be.
wxString MakeFolderOrSay(const wxString& path) {
    const wxString folder = MakeFolderPath(path);
    if (folder.empty()) AppMessageBox(LangText("@12"), MB_OK);
    return folder;
}

// The output's name in `output`, made unique and, with `taken`, taken at once by creating the
// file. False when the name does not fit a task's record (cut, it would name another file): the
// name is never taken then, and `output` holds the path that did not fit.
bool TakeOutputName(const wxString& path, FileIdentity* taken, wxString* output) {
    if (!CFixedText<1000>::Fits(path)) {
        *output = path;
        return false;
    }
    *output = taken ? TakeUniqueFileName(path, taken) : MakeUniqueFileName(path);
    if (CFixedText<1000>::Fits(*output)) return true;
    if (taken && taken->valid) RemoveFileIfSame(*output, *taken);
    return false;
}

// Holds the empty file that takes a task's output name from its preparation until its encoder
// step, which answers for it from then on; on any other way out the file goes again.
struct TakenOutput {
    wxString path;
    FileIdentity identity;
    ~TakenOutput() {
        if (!path.empty()) RemoveFileIfSame(path, identity);
    }
};

COptionList OptionsOfTree(const CMpegStructs* root) {
    COptionList options;
    if (!root) return options;
    options.m_Args = GetParamArgsFromTree(root);
    options.m_strFrameAspect = GetFrameAspect(root);
    return options;
}

// Output path and options of a task with settings of its own: its own output path, or its file
// name in `destination` when it has no folder of its own; made unique and shown in its row. Its
// folder is made as Destination is for the profile's tasks. False when that folder cannot be made
// ("@12" has been shown) or when the path does not fit a task's record (`output` then holds it,
// for the caller to say so): the task is skipped.
bool PrepareOwnTaskOutput(CCorvaneDlg* dlg, const CTaskSnapshot& snap, long taskId,
                          const wxString& destination, wxString* output, COptionList* options,
                          FileIdentity* taken) {
    wxString path = snap.m_strOutPath;
    const SplitPathParts parts = SplitPath(path);
    const wxString folder = MakeFolderOrSay(HasNoOutputFolder(snap) ? destination : parts.drive + parts.folder);
    if (folder.empty()) return false;
    if (!TakeOutputName(PathInFolder(folder, path.AfterLast('/')), taken, output)) return false;
    // The row shows the file this run writes, as it does for a task of the profile.
    SetTaskCell(dlg, taskId, CCorvaneDlg::kOutPathColumn, *output);
    *options = OptionsOfTree(snap.m_pParamRoot.get());
    return true;
}
} // namespace

bool CCorvaneDlg::PrepareTaskOutput(const wxString& source, long taskId, const wxString& destination,
                                    wxString* output, COptionList* options, FileIdentity* taken) {
    try {
        const SplitPathParts parts = SplitPath(source);
        // The file type comes from the profile whose options convert the task: the profile box
        // may show another task's own profile since that task was clicked.
        CurrentProfileSnapshot current = SnapshotCurrentProfile();
        const wxString profile = current.profileName;
        SetTaskCell(this, taskId, kProfileColumn, profile);
        const wxString ext = GetProfileTargetType(profile);

        // The run has made Destination before the task; should it have gone since, the task is
        // skipped with the same message.
        const wxString folder = MakeFolderOrSay(destination);
        if (folder.empty()) return false;
        if (!TakeOutputName(PathInFolder(folder, parts.name + "." + ext), taken, output)) return false;
        SetTaskCell(this, taskId, kOutPathColumn, *output);

        *options = OptionsOfTree(current.root.get());
        return true;
    } catch (const std::exception&) {
        return false;
    }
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

            wxString outPath;
            COptionList options;
            int aspectMode = snap->m_nAspectMode;
            const bool ownPath = !snap->m_bUseGlobalSetting && !snap->m_strOutPath.empty();
            const bool needsDestination = !ownPath || HasNoOutputFolder(*snap);
            const wxString dest = DestinationInForce(this);
            if (needsDestination && dest.empty()) {
                // Said once, in the user's language: every later task would meet the same.
                AppMessageBox(LangText("@310"), MB_OK);
                return;
            }
            if (needsDestination && MakeFolderOrSay(dest).empty()) return;
            // A run that only prints its command lines writes nothing, so it takes no names.
            TakenOutput taken;
            FileIdentity* take = IsPrintOnlyRunMode() ? nullptr : &taken.identity;
            const bool prepared =
                ownPath ? PrepareOwnTaskOutput(this, *snap, view.id, dest, &outPath, &options, take)
                        : PrepareTaskOutput(snap->m_strSrcPath, view.id, dest, &outPath, &options, take);
            if (!prepared) {
                // An output path that does not fit is said once a run; the task is skipped.
                if (!outPath.empty() && !toldPathTooLong) {
                    toldPathTooLong = true;
                    AppMessageBox(LangText("@323"), MB_OK);
                }
                continue;
            }
            if (taken.identity.valid) taken.path = outPath;
            if (!ownPath && snap->m_bUseGlobalSetting) aspectMode = SnapshotCurrentProfile().aspectMode;

            const wxString videoSize = snap->m_FileInfo ? snap->m_FileInfo->m_szVideoSize : wxString();
            const CEncoderCommand command =
                BuildConvertCommand(g_strAppDir, snap->m_strSrcPath, outPath, options, snap->m_nStartTime,
                                    snap->m_nStopTime, videoSize, aspectMode);
            WriteRunLog(command.m_strLogText, 0);
            if (IsPrintOnlyRunMode()) continue;
            // The record names the file written, so Play Converted File, the converted files'
            // folder and the task file find it whatever folder the task was added with; a run
            // that only logs its commands writes nothing and records nothing, for either kind.
            StoreOutPath(snap->m_pTask, outPath);

            const FileIdentity written = taken.identity;
            taken.path.clear(); // the encoder step answers for the file now
            const double expected = ExpectedOutputSeconds(snap->m_nClipLength, snap->m_nStartTime,
                                                          snap->m_FileInfo ? &*snap->m_FileInfo : nullptr);
            if (!RunTaskEncoder(view.id, length, &run, command, written, expected)) return;
        }
    } catch (...) {
        AppMessageBox(LangText("@10"), MB_OK);
    }
}

bool CCorvaneDlg::RunTaskEncoder(long taskId, double length, CRunTotals* run, const CEncoderCommand& command,
                                 const FileIdentity& taken, double expectedSeconds) {
    const wxString& srcPath = command.m_strSrcPath;
    const wxString& outPath = command.m_strOutPath;

    OnUi([&] {
        m_wndStatusBar->SetPaneText(kMessagePane, FormatConvertingMessage(srcPath, outPath), true);
        const long row = RowOfTask(taskId);
        if (row < 0) return;
        m_wndTaskList->SetRowColors(row, kRowColourConverting, CListCtrlEx::kKeepColor);
        m_wndTaskList->m_nProgressItem = row;
        m_wndTaskList->m_nProgressPos = 0;
        m_wndTaskList->m_bProgressActive = 1;
        m_wndTaskList->UpdateProgress();
        m_btnStopConvert->Enable(true);
        m_wndTaskList->SetItem(row, kStatusColumn, wxString());
    });

    auto process = std::make_unique<CChildProcess>();
    if (!process->Start(command.m_Args, PriorityForLevel(g_SystemSettings.GetProcessLevel()))) {
        switch (process->LastFailure()) {
        case StartFailure::OutputPipe:
            AppMessageBox("Create   STDOUT   pipe   failed", MB_OK);
            break;
        case StartFailure::InputPipe:
            AppMessageBox("Create   STDIN   pipe   failed", MB_OK);
            break;
        default:
            break; // a program that cannot be started ends the run without a message
        }
        RemoveFileIfSame(outPath, taken);
        OnUi([this] {
            m_wndTaskList->m_bProgressActive = 0;
            m_wndTaskList->HideProgress();
        });
        return false;
    }
    EncoderRegistration registration(process.get());

    CTaskProgress progress(length, *run);
    COutputChunks chunks;
    char buffer[2048];
    for (bool ended = false; !ended;) {
        const size_t got = process->Read(buffer, sizeof buffer - 1);
        ended = got == 0;
        const wxString piece = ended ? chunks.Finish() : chunks.Add(buffer, got);
        if (piece.empty()) continue;
        const wxString text = piece + "\r\n";
        const ProgressStep step = progress.OnChunk(text);
        if (!step.percentChanged && !step.seeking && !step.showChunk && !step.overallChanged) continue;
        OnUi([&] {
            const long row = RowOfTask(taskId);
            if (step.percentChanged) m_wndTaskList->m_nProgressPos = step.percent;
            if (step.seeking) {
                m_wndStatusBar->SetPaneText(kMessagePane, kStatusSeeking, true);
                if (row >= 0) m_wndTaskList->SetItem(row, kStatusColumn, kStatusSeeking);
                return;
            }
            if (step.showChunk) {
                m_wndStatusBar->SetPaneText(kMessagePane, text, true);
                if (row >= 0) {
                    m_wndTaskList->m_nProgressItem = row;
                    m_wndTaskList->UpdateProgress();
                } else {
                    // The row went while its task converts: its bar must not sit on another row.
                    m_wndTaskList->m_bProgressActive = 0;
                    m_wndTaskList->HideProgress();
                }
            }
            if (step.overallChanged) m_wndProgress->SetPos(step.overall);
        });
    }

    progress.Finish(run);
    OnUi([this] { m_wndTaskList->m_bProgressActive = 0; });
    registration.Clear();
    process->Terminate();
    OnUi([this] { m_wndTaskList->HideProgress(); });

    TaskOutcome outcome = progress.Outcome(m_bStopRequested);
    // Completed only with the file this run wrote at its path, whole: another program may have
    // removed it or its folder, put a file of its own in its place or written over it, and an input
    // cut short ends the encoder early as if it were done.
    const wxString problem = outcome == TaskOutcome::Completed
                                 ? FinishedOutputProblem(outPath, taken, expectedSeconds, &g_RunProbeStop)
                                 : wxString();
    if (!problem.empty()) outcome = TaskOutcome::Failed;
    // Only this run's own file goes: whatever another program has put at the path stays.
    if (outcome != TaskOutcome::Completed) RemoveFileIfSame(outPath, taken);
    const COLORREF colour = outcome == TaskOutcome::Completed ? kRowColourCompleted : kRowColourFailed;
    OnUi([&] {
        const long row = RowOfTask(taskId);
        if (row >= 0) m_wndTaskList->SetRowColors(row, colour, CListCtrlEx::kKeepColor);
        wxBell();
    });
    if (outcome == TaskOutcome::Failed) {
        OnUi([&] {
            CConvertInfoDlg info(nullptr);
            info.m_strSource = srcPath;
            info.m_strOutput = problem.empty() ? progress.Head() : progress.Head() + problem + "\r\n";
            info.m_strCmdLine = command.m_strText;
            info.DoModal();
        });
    }
    SetTaskCell(this, taskId, kStatusColumn, OutcomeStatus(outcome));
    SetMessagePane(this, FormatOutcomeMessage(outcome, srcPath, outPath));

    process->Wait();
    return true;
}
