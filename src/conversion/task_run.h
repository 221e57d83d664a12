// The run of one task: its output's name claimed, its command built and logged, its encoder run
// with the progress it reports, its output checked, and on any outcome but success only the file
// this run claimed removed. The window shows what happens through a CTaskRunView; nothing here
// touches a window.
#pragma once

#include "command_line.h"
#include "paths.h"
#include "progress.h"
#include "task_item.h"

#include <functional>
#include <wx/string.h>

class CChildProcess;
class CProbeStop;

// What the window does for the run of one task: its row, the progress and the messages. Called
// on the run's worker thread; the window turns each call into its own work.
class CTaskRunView {
  public:
    virtual ~CTaskRunView() = default;

    // The text of a language key, in the user's language.
    virtual wxString LangText(const char* key) = 0;
    // A message box with OK; the run waits until it is answered.
    virtual void Say(const wxString& text) = 0;

    // The row's profile column and output path column.
    virtual void ShowProfile(const wxString& profile) = 0;
    virtual void ShowOutputPath(const wxString& path) = 0;

    // The encoder is about to start: the "Converting" message, the converting colour, the row's
    // bar at 0, Stop Convert enabled and the row's status emptied.
    virtual void ShowStart(const wxString& srcPath, const wxString& outPath) = 0;
    // The encoder that runs now, or null once it has ended: Stop Convert ends it.
    virtual void SetEncoder(CChildProcess* process) = 0;
    // What a chunk of the encoder's output asks for; `text` is the chunk.
    virtual void ShowProgress(const ProgressStep& step, const wxString& text) = 0;
    // The row's bar goes: the encoder has ended or never started.
    virtual void HideProgress() = 0;
    // The outcome's colour on the row, and its sound.
    virtual void ShowOutcome(TaskOutcome outcome) = 0;
    // The Convert Info dialog of a failed task; the run waits until it is closed.
    virtual void ShowConvertInfo(const wxString& srcPath, const wxString& output, const wxString& cmdLine) = 0;
    // The row's status word and the message pane at the end of the task.
    virtual void ShowResult(const wxString& status, const wxString& message) = 0;
};

// The folder `path` made as MakeFolderPath makes it; empty, once "@12" has been said, when it
// cannot be.
wxString MakeFolderOrSay(CTaskRunView& view, const wxString& path);

// The file that holds a task's output name from the moment the name is claimed until the run has
// done with the task. It is kept open all that time, so its identity cannot pass to a file another
// program writes at the name after removing ours; the encoder gets the name, not the open file,
// and finds the file empty. Unless the run keeps it (the task completed), it is removed when the
// run lets go of it, and only while its path still names the open file: whatever another program
// has put at the path stays.
class CClaimedOutput {
  public:
    CClaimedOutput() = default;
    ~CClaimedOutput() { Remove(); }
    CClaimedOutput(const CClaimedOutput&) = delete;
    CClaimedOutput& operator=(const CClaimedOutput&) = delete;

    // The output's name for `path` in `output`, made unique and, with `claim`, claimed at once by
    // creating the file. False when the name does not fit a task's record (cut, it would name
    // another file): nothing is claimed then, and `output` holds the path that did not fit. A
    // file that cannot be created (a folder that cannot be written) leaves the name unclaimed.
    bool Claim(const wxString& path, bool claim, wxString* output);

    // The file created for the name: not held when none could be created.
    const CHeldFile& File() const { return m_file; }

    // Removes the file while its path still names it; the claim ends either way.
    void Remove();
    // The run keeps the file: the claim ends and the file stays.
    void Keep();

  private:
    wxString m_path;
    CHeldFile m_file;
};

// Output path and options of a task that follows the current profile: its name with the current
// profile's file type in `destination`, made unique and, with `claimed`, claimed. The row shows the
// profile first, then the path. False when `destination` cannot be made ("@12" has been said) or
// when the path does not fit a task's record (`output` then holds it).
bool PrepareProfileOutput(CTaskRunView& view, const wxString& source, const wxString& destination,
                          wxString* output, COptionList* options, CClaimedOutput* claimed);

// The run of one task.
class CTaskRun {
  public:
    // `view` shows the task; `probeStop` ends the probe of the finished output (Stop Convert).
    CTaskRun(CTaskRunView& view, CTaskSnapshot snap, CProbeStop* probeStop);

    // Whether the task writes into the folder the run's tasks write into when they have none of
    // their own: it follows the profile, or its own output path has no folder of its own.
    bool NeedsDestination() const;

    enum class Preparation { Ready, Skipped, PathTooLong };
    // Output path and options, and the picture mode. Skipped when a folder cannot be made ("@12"
    // has been said); PathTooLong when the output path does not fit a task's record, for the
    // caller to say so. With `claim` the output's name is claimed.
    Preparation Prepare(const wxString& destination, bool claim);

    // The encoder command, built from the prepared task and written to the run log.
    const CEncoderCommand& LogCommand();

    // Records the output path in the task, runs the encoder, shows its progress and outcome.
    // `length` is the task's length; `run` takes its share when it ends. False when the run must
    // end: the encoder could not be started.
    bool RunEncoder(double length, CRunTotals* run, const std::function<bool()>& stopRequested);

  private:
    CTaskRunView& m_view;
    CTaskSnapshot m_snap;
    CProbeStop* m_pProbeStop;
    wxString m_strOutPath;
    COptionList m_options;
    int m_nAspectMode = 0;
    CEncoderCommand m_command;
    CClaimedOutput m_claimed;
};
