// The progress rule of an encoder run.
#include "progress.h"

#include "file_info.h"

#include "trunc_to_int.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <cwchar>

namespace {

// Parses the leading decimal number with wcstod and ignores any text after it, so text with no
// number gives 0.
double ReadDecimal(const wxString& text) {
    std::wstring w = text.ToStdWstring();
    return std::wcstod(w.c_str(), nullptr);
}

} // namespace

CTaskProgress::CTaskProgress(double length, const CRunTotals& run)
    : m_dLength(length), m_dTotal(run.total), m_dDone(run.done) {}

// Collects output into the head until the first progress chunk, and marks success when any chunk
// holds the success marker. Each later progress chunk then turns its time into a task percent and
// an overall percent.
ProgressStep CTaskProgress::OnChunk(const wxString& text) {
    ProgressStep step;
    if (m_bCollecting) m_strHead += text;
    if (text.find(kSuccessMarker) != wxString::npos) m_bSuccess = true;

    size_t time = text.find(kProgressTimeMarker);
    // With a length of 0 no chunk counts as progress, so the head keeps collecting the whole
    // output.
    if (time == wxString::npos || m_dLength == 0) return step;
    // The time is the text between "time=" and "bitrate=", with leading blanks trimmed. For
    // example, "time= 12.5 bitrate=…" with a length of 50 gives 25 percent.
    wxString rest = wxString(text.Mid(time + wxStrlen(kProgressTimeMarker))).Trim(false);
    size_t bitrate = rest.find(kProgressBitrateMarker);
    if (bitrate == wxString::npos) return step;

    step.progressChunk = true;
    m_bCollecting = false;
    double seconds = ReadDecimal(rest.Left(bitrate));
    int percent = TruncToInt(seconds * 100 / m_dLength);
    // An unchanged percent returns before the overall value is computed, so the overall bar waits
    // for the next change.
    if (percent == m_nLastPercent) return step;
    m_nLastPercent = percent;
    step.percentChanged = true;
    step.percent = percent;

    // With a total of 0 the overall value is taken as out of range.
    bool known = m_dTotal != 0;
    // Seconds 10, done 30 and total 80 give (10 + 30) × 100 / 80 = 50.
    double overallValue = known ? (seconds + m_dDone) * 100 / m_dTotal : 0;
    int overall = TruncToInt(overallValue);
    bool outside = !known || std::isnan(overallValue) || overall > 100 || overall < 0;
    // Until the overall bar has moved once, an out-of-range value asks for "seeking...". After
    // that, the chunk is shown and the last overall value is kept. An overall of 0 equals the
    // initial last value, so it never marks the bar as moved.
    if (outside && !m_bMoved) {
        step.seeking = true;
        return step;
    }
    step.showChunk = true;
    if (overall != m_nLastOverall) {
        m_nLastOverall = overall;
        m_bMoved = true;
        step.overallChanged = true;
        step.overall = overall;
    }
    return step;
}

TaskOutcome CTaskProgress::Outcome(bool stopRequested) const {
    if (m_bSuccess) return TaskOutcome::Completed;
    return stopRequested ? TaskOutcome::Stopped : TaskOutcome::Failed;
}

double TaskLength(int clipLength, int startTime, const CFileInfo* info) {
    if (clipLength > 0) return clipLength;
    if (!info || info->m_szDurationSec.empty()) return 0;
    double seconds = ReadDecimal(info->m_szDurationSec);
    // Text that reads as infinity or NaN gives a length of 0.
    if (!std::isfinite(seconds)) return 0;
    // A start without a stop converts from the start to the end of the file.
    if (startTime > 0) seconds = std::max(0.0, seconds - startTime);
    return seconds;
}

wxString OutcomeStatus(TaskOutcome outcome) {
    switch (outcome) {
    case TaskOutcome::Completed:
        return kStatusCompleted;
    case TaskOutcome::Stopped:
        return kStatusStopped;
    case TaskOutcome::Failed:
        break;
    }
    return kStatusFailed;
}

wxString FormatConvertingMessage(const wxString& srcPath, const wxString& outPath) {
    return wxString::Format("Converting \"%s\" to \"%s\"... \r\n", srcPath, outPath);
}

wxString FormatOutcomeMessage(TaskOutcome outcome, const wxString& srcPath, const wxString& outPath) {
    switch (outcome) {
    case TaskOutcome::Completed:
        return wxString::Format("Converted  to \"%s\" ok!\r\n", outPath);
    case TaskOutcome::Stopped: {
        char stamp[16] = "";
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // If localtime_r fails, the stamp stays empty and the message starts with a space.
        if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        return wxString::Format("%s Stop Converting \"%s\" !\r\n", wxString(stamp), srcPath);
    }
    case TaskOutcome::Failed:
        break;
    }
    return wxString::Format("Converting \"%s\" Failed!\r\n", srcPath);
}
