// The check of a finished task's output.
#include "output_check.h"

#include "file_info.h"
#include "probe.h"
#include "progress.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace {

wxString Quoted(const wxString& path) {
    return "\"" + path + "\"";
}

} // namespace

CKeptStreams KeptStreamsOf(const wxString& report) {
    return {report.Find("Video:") != wxNOT_FOUND, report.Find("Audio:") != wxNOT_FOUND};
}

double ExpectedOutputSeconds(const CInputSpan& input, CKeptStreams kept) {
    const CFileInfo* info = input.info;
    double length = 0;
    bool streamsKnown = info && (kept.video || kept.audio);
    for (const auto& [keeps, seconds] : {std::pair{kept.video, info ? info->m_fVideoSeconds : 0.0},
                                         std::pair{kept.audio, info ? info->m_fAudioSeconds : 0.0}}) {
        if (!keeps) continue;
        if (seconds > 0)
            length = std::max(length, seconds);
        else
            streamsKnown = false;
    }
    // A negative start counts as 0; the input's duration stands in (TaskLength) when no kept
    // stream's length is known. Example: streams of 120 s and 90 s, start 30, clip 60: length 120,
    // rest 90, result 60.
    double rest = streamsKnown ? std::max(0.0, length - std::max(input.startTime, 0))
                               : TaskLength(0, input.startTime, info);
    if (rest <= 0) return 0;
    // A clip length of 0 or less means the output runs to the input's end.
    return input.clipLength > 0 ? std::min<double>(input.clipLength, rest) : rest;
}

wxString FinishedOutputProblem(const wxString& path, const CHeldFile& claimed, const CInputSpan& input,
                               CProbeStop* stop) {
    // The path is checked before the claim, so a removed file is reported as gone, never as
    // replaced.
    if (!IdentityOf(path).valid)
        return "The output file " + Quoted(path) + " is gone: it or its folder was removed while it was written.";
    if (claimed.Held() && !claimed.IsAt(path))
        return "The output file " + Quoted(path) + " was replaced by another file while it was written.";

    const wxString report = RunInfoProbe(path, "-i ", stop);
    // A stopped probe leaves nothing to judge, so the task is not held against it.
    if (stop && stop->Stopped()) return wxString();
    if (report.Find("Duration:") == wxNOT_FOUND)
        return "The output file " + Quoted(path) + " cannot be read back as a media file: " +
               "another program may have written over it.";
    // Read as every report is; "N/A" (a container that does not tell its length) has nothing to
    // hold against the task.
    CFileInfo info;
    ParseFileInfo(path, report, &info);
    const double seconds = TaskLength(0, 0, &info);
    const double expectedSeconds = ExpectedOutputSeconds(input, KeptStreamsOf(report));
    // Only a duration text that starts with a digit counts, so "N/A" or an empty duration never
    // fails the length check.
    const bool known = !info.m_szDuration.empty() && std::iswdigit(static_cast<wint_t>(info.m_szDuration[0].GetValue()));
    // The allowance is the larger of 1 s and a tenth: 60 s expected fails below 54 s, 5 s expected
    // fails below 4 s.
    if (expectedSeconds > 0 && known && seconds < expectedSeconds - std::max(1.0, expectedSeconds / 10))
        return wxString::Format("The output file %s holds %.1f s of the %.1f s asked for: the input ended early "
                                "(cut short or changed while it was read).",
                                Quoted(path), seconds, expectedSeconds);
    return wxString();
}
