// The check of a finished task's output.
#include "output_check.h"

#include "file_info.h"
#include "probe.h"
#include "progress.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace {

// Seconds of a report's "HH:MM:SS.ss" duration; false for "N/A" or anything else.
bool ReadReportSeconds(const wxString& duration, double* seconds) {
    long hours = 0, minutes = 0;
    double secs = 0;
    if (duration.length() < 8 || !std::iswdigit(static_cast<wint_t>(duration[0].GetValue()))) return false;
    if (!duration.Mid(0, 2).ToLong(&hours) || !duration.Mid(3, 2).ToLong(&minutes)) return false;
    const wxString rest = duration.Mid(6).BeforeFirst(',');
    if (!rest.ToCDouble(&secs)) return false;
    *seconds = (hours * 60.0 + minutes) * 60.0 + secs;
    return true;
}

wxString Quoted(const wxString& path) {
    return "\"" + path + "\"";
}

} // namespace

double ExpectedOutputSeconds(int clipLength, int startTime, const CFileInfo* info) {
    const double rest = TaskLength(0, startTime, info);
    if (rest <= 0) return 0;
    return clipLength > 0 ? std::min<double>(clipLength, rest) : rest;
}

wxString FinishedOutputProblem(const wxString& path, const FileIdentity& taken, double expectedSeconds,
                               CProbeStop* stop) {
    const FileIdentity there = IdentityOf(path);
    if (!there.valid)
        return "The output file " + Quoted(path) + " is gone: it or its folder was removed while it was written.";
    if (taken.valid && !(there == taken))
        return "The output file " + Quoted(path) + " was replaced by another file while it was written.";

    const wxString report = RunInfoProbe(path, "-i ", stop);
    if (stop && stop->Stopped()) return wxString();
    if (report.Find("Duration:") == wxNOT_FOUND)
        return "The output file " + Quoted(path) + " cannot be read back as a media file: " +
               "another program may have written over it.";
    double seconds = 0;
    if (expectedSeconds > 0 && ReadReportSeconds(GetInfoValue(report, "Duration:"), &seconds) &&
        seconds < expectedSeconds - std::max(1.0, expectedSeconds / 10))
        return wxString::Format("The output file %s holds %.1f s of the %.1f s asked for: the input ended early "
                                "(cut short or changed while it was read).",
                                Quoted(path), seconds, expectedSeconds);
    return wxString();
}
