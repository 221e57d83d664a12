// The run of one task, from the claim of its output's name to its outcome.
#include "task_run.h"

#include "encoder_options.h"
#include "output_check.h"
#include "output_text.h"
#include "probe.h"
#include "process.h"
#include "profile_list.h"
#include "run_log.h"
#include "startup.h"
#include "utils.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

namespace {

COptionList OptionsOfTree(const CMpegStructs* root) {
    COptionList options;
    if (!root) return options;
    options.m_Args = GetParamArgsFromTree(root);
    options.m_strFrameAspect = GetFrameAspect(root);
    return options;
}

// A task of its own added while no output folder was set has its output path straight in "/",
// where the empty folder put it: it has no folder of its own and writes into Destination.
bool HasNoOutputFolder(const CTaskSnapshot& snap) {
    return snap.m_strOutDir.empty() && SplitPath(snap.m_strOutPath).folder == "/";
}

bool HasOwnOutputPath(const CTaskSnapshot& snap) {
    return !snap.m_bUseGlobalSetting && !snap.m_strOutPath.empty();
}

// Why the encoder ended without finishing, in the user's language, when a limit of the process or
// a signal ended it; empty when it ended by itself for a reason it printed, or was ended here.
wxString EncoderEndReason(CTaskRunView& view, const ChildEnd& end) {
    if (!end.reaped) return wxString();
    if (end.signal == SIGXFSZ) return view.LangText("@340");
    // The encoder exits with ENOMEM when an allocation fails; the kernel's out-of-memory killer
    // ends a process with SIGKILL.
    if (end.exitStatus == ENOMEM || (end.signal == SIGKILL && !end.killedHere)) return view.LangText("@341");
    if (end.signal == 0 || end.killedHere) return wxString();
    const char* abbrev = ::sigabbrev_np(end.signal);
    const wxString name = abbrev ? wxString("SIG") + abbrev : wxString::Format("%d", end.signal);
    return FormatStrings(view.LangText("@342"), {name});
}

} // namespace

wxString MakeFolderOrSay(CTaskRunView& view, const wxString& path) {
    const wxString folder = MakeFolderPath(path);
    if (folder.empty()) view.Say(view.LangText("@12"));
    return folder;
}

// ---- The claimed output ----

bool CClaimedOutput::Claim(const wxString& path, bool claim, wxString* output) {
    Remove();
    if (!CFixedText<1000>::Fits(path)) {
        *output = path;
        return false;
    }
    *output = claim ? TakeUniqueFileName(path, &m_file) : MakeUniqueFileName(path);
    if (!CFixedText<1000>::Fits(*output)) {
        m_file.RemoveIfAt(*output);
        m_file.Close();
        return false;
    }
    if (m_file.Held()) m_path = *output;
    return true;
}

void CClaimedOutput::Remove() {
    m_file.RemoveIfAt(m_path);
    Keep();
}

void CClaimedOutput::Keep() {
    m_path.clear();
    m_file.Close();
}

// ---- Preparing a task ----

bool PrepareProfileOutput(CTaskRunView& view, const wxString& source, const wxString& destination,
                          wxString* output, COptionList* options, CClaimedOutput* claimed) {
    try {
        const SplitPathParts parts = SplitPath(source);
        // The file type comes from the profile whose options convert the task: the profile box
        // may show another task's own profile since that task was clicked.
        CurrentProfileSnapshot current = SnapshotCurrentProfile();
        view.ShowProfile(current.profileName);
        const wxString ext = GetProfileTargetType(current.profileName);

        // The run has made Destination before the task; should it have gone since, the task is
        // skipped with the same message.
        const wxString folder = MakeFolderOrSay(view, destination);
        if (folder.empty()) return false;
        const wxString path = PathInFolder(folder, parts.name + "." + ext);
        CClaimedOutput unclaimed;
        if (!(claimed ? claimed : &unclaimed)->Claim(path, claimed != nullptr, output)) return false;
        view.ShowOutputPath(*output);

        *options = OptionsOfTree(current.root.get());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

CTaskRun::CTaskRun(CTaskRunView& view, CTaskSnapshot snap, CProbeStop* probeStop)
    : m_view(view), m_snap(std::move(snap)), m_pProbeStop(probeStop), m_nAspectMode(m_snap.m_nAspectMode) {}

bool CTaskRun::NeedsDestination() const {
    return !HasOwnOutputPath(m_snap) || HasNoOutputFolder(m_snap);
}

CTaskRun::Preparation CTaskRun::Prepare(const wxString& destination, bool claim) {
    m_strOutPath.clear();
    bool prepared = false;
    if (HasOwnOutputPath(m_snap)) {
        // Its own output path, or its file name in `destination` when it has no folder of its own;
        // its folder is made as Destination is for the profile's tasks.
        const wxString path = m_snap.m_strOutPath;
        const SplitPathParts parts = SplitPath(path);
        const wxString folder =
            MakeFolderOrSay(m_view, HasNoOutputFolder(m_snap) ? destination : parts.drive + parts.folder);
        if (folder.empty()) return Preparation::Skipped;
        if (m_claimed.Claim(PathInFolder(folder, path.AfterLast('/')), claim, &m_strOutPath)) {
            // The row shows the file this run writes, as it does for a task of the profile.
            m_view.ShowOutputPath(m_strOutPath);
            m_options = OptionsOfTree(m_snap.m_pParamRoot.get());
            prepared = true;
        }
    } else {
        prepared = PrepareProfileOutput(m_view, m_snap.m_strSrcPath, destination, &m_strOutPath, &m_options,
                                        claim ? &m_claimed : nullptr);
    }
    if (!prepared) return m_strOutPath.empty() ? Preparation::Skipped : Preparation::PathTooLong;
    if (m_snap.m_bUseGlobalSetting) m_nAspectMode = SnapshotCurrentProfile().aspectMode;
    return Preparation::Ready;
}

const CEncoderCommand& CTaskRun::LogCommand() {
    const wxString videoSize = m_snap.m_FileInfo ? m_snap.m_FileInfo->m_szVideoSize : wxString();
    m_command = BuildConvertCommand(g_strAppDir, m_snap.m_strSrcPath, m_strOutPath, m_options, m_snap.m_nStartTime,
                                    m_snap.m_nStopTime, videoSize, m_nAspectMode);
    WriteRunLog(m_command.m_strLogText, 0);
    return m_command;
}

// ---- The encoder ----

bool CTaskRun::RunEncoder(double length, CRunTotals* run, const std::function<bool()>& stopRequested) {
    // The record names the file written, so Play Converted File, the converted files' folder and
    // the task file find it whatever folder the task was added with.
    StoreOutPath(m_snap.m_pTask, m_strOutPath);
    const wxString& srcPath = m_command.m_strSrcPath;
    const wxString& outPath = m_command.m_strOutPath;
    const CInputSpan input{m_snap.m_nClipLength, m_snap.m_nStartTime,
                           m_snap.m_FileInfo ? &*m_snap.m_FileInfo : nullptr};

    m_view.ShowStart(srcPath, outPath);
    auto process = std::make_unique<CChildProcess>();
    if (!process->Start(m_command.m_Args, PriorityForLevel(g_SystemSettings.GetProcessLevel()))) {
        switch (process->LastFailure()) {
        case StartFailure::OutputPipe:
            m_view.Say("Create   STDOUT   pipe   failed");
            break;
        case StartFailure::InputPipe:
            m_view.Say("Create   STDIN   pipe   failed");
            break;
        default:
            break; // a program that cannot be started ends the run without a message
        }
        m_claimed.Remove();
        m_view.HideProgress();
        return false;
    }
    // Stop Convert ends the encoder through the window until it has ended here.
    struct EncoderShown {
        CTaskRunView& view;
        ~EncoderShown() { view.SetEncoder(nullptr); }
    } shown{m_view};
    m_view.SetEncoder(process.get());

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
        m_view.ShowProgress(step, text);
    }

    progress.Finish(run);
    m_view.SetEncoder(nullptr);
    process->Terminate();
    process->Wait();
    m_view.HideProgress();

    TaskOutcome outcome = progress.Outcome(stopRequested());
    // Completed only with the file this run wrote at its path, whole: another program may have
    // removed it or its folder, put a file of its own in its place or written over it, and an input
    // cut short ends the encoder early as if it were done.
    const wxString problem = outcome == TaskOutcome::Completed
                                 ? FinishedOutputProblem(outPath, m_claimed.File(), input, m_pProbeStop)
                                 : wxString();
    if (!problem.empty()) outcome = TaskOutcome::Failed;
    // Only this run's own file goes: whatever another program has put at the path stays.
    if (outcome == TaskOutcome::Completed)
        m_claimed.Keep();
    else
        m_claimed.Remove();
    m_view.ShowOutcome(outcome);
    if (outcome == TaskOutcome::Failed) {
        // After the encoder's own words: what the check found, or why the process ended.
        wxString info = progress.Head();
        for (const wxString& reason : {problem, EncoderEndReason(m_view, process->End())})
            if (!reason.empty()) info += reason + "\r\n";
        m_view.ShowConvertInfo(srcPath, info, m_command.m_strText);
    }
    m_view.ShowResult(OutcomeStatus(outcome), FormatOutcomeMessage(outcome, srcPath, outPath));
    return true;
}
