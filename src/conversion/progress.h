// The progress rule of one encoder run: what each chunk of the encoder's output means for the
// task's bar, the overall bar and the status texts, and the task's outcome. The window code of
// the run applies the results; nothing here touches a window.
#pragma once

#include <wx/string.h>

struct CFileInfo;

// Markers of the conversion output.
inline constexpr const char* kProgressTimeMarker = "time=";
inline constexpr const char* kProgressBitrateMarker = "bitrate=";
inline constexpr const char* kSuccessMarker = "global headers:";

// Row status texts.
inline constexpr const char* kStatusSeeking = "seeking...";
inline constexpr const char* kStatusCompleted = "Completed";
inline constexpr const char* kStatusStopped = "Stoped";
inline constexpr const char* kStatusFailed = "Failed";

// Row text colours (0x00BBGGRR).
inline constexpr unsigned kRowColourConverting = 0x93B129;
inline constexpr unsigned kRowColourCompleted = 0x808080;
inline constexpr unsigned kRowColourFailed = 0xFF0000;

// The run's lengths in seconds: the sum of its tasks' lengths, and of those whose encoder ran.
struct CRunTotals {
    double total = 0;
    double done = 0;
};

// What one chunk asks of the window. Fields left false ask for nothing.
struct ProgressStep {
    bool progressChunk = false; // "time=" then "bitrate=": the head ends with this chunk
    bool percentChanged = false;
    int percent = 0;        // the task's bar takes this (m_nProgressPos) when it changed
    bool seeking = false;   // status pane and the row's status show "seeking..."
    bool showChunk = false; // status pane shows the chunk; the row's bar is redrawn
    bool overallChanged = false;
    int overall = 0; // the overall bar takes this when it changed
};

enum class TaskOutcome { Completed, Stopped, Failed };

// The progress state of one task's encoder run.
class CTaskProgress {
  public:
    // `length` is the task's length d (0 for a file without a duration); `run` holds total and
    // done as they stand when the task starts.
    CTaskProgress(double length, const CRunTotals& run);

    // One chunk of output as text, with the "\r\n" the reader adds to each chunk.
    ProgressStep OnChunk(const wxString& text);

    // The output up to and including the first progress chunk (for a task of length 0, all of it).
    const wxString& Head() const { return m_strHead; }
    bool Succeeded() const { return m_bSuccess; }
    int LastPercent() const { return m_nLastPercent; }
    bool HasMovedOverall() const { return m_bMoved; }

    // The end of the task: its length counts as done.
    void Finish(CRunTotals* run) const { run->done += m_dLength; }

    // The outcome: success wins over a stop request; without either the task failed.
    TaskOutcome Outcome(bool stopRequested) const;

  private:
    double m_dLength;
    double m_dTotal;
    double m_dDone;
    wxString m_strHead;
    bool m_bSuccess = false;
    bool m_bCollecting = true;
    int m_nLastPercent = 0;
    int m_nLastOverall = 0;
    bool m_bMoved = false;
};

// A task's length, what its run converts: its clip length when above 0; else its file's duration
// in seconds ("%0.1f" text read as a number; no file information or an empty text gives 0), less
// the trim's start when it has one (a start and no stop), never below 0.
double TaskLength(int clipLength, int startTime, const CFileInfo* info);

// The row status word of an outcome.
wxString OutcomeStatus(TaskOutcome outcome);

// Status pane texts of a task's run.
wxString FormatConvertingMessage(const wxString& srcPath, const wxString& outPath);
wxString FormatOutcomeMessage(TaskOutcome outcome, const wxString& srcPath, const wxString& outPath);
