// Parsing of the encoder's probe report into a CFileInfo.
#include "file_info.h"

#include "msgbox.h"
#include "utils.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

namespace {

wxString TrimLeft(const wxString& s) {
    return wxString(s).Trim(false);
}

// A leading decimal integer as _wtoi reads it: blanks, a sign, digits; 0 when there is none.
int LeadingInt(const wxString& text) {
    std::wstring w = text.ToStdWstring();
    long v = std::wcstol(w.c_str(), nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

// A leading floating-point number; 0 when there is none or it is not finite.
double LeadingDouble(const wxString& text) {
    std::wstring w = text.ToStdWstring();
    double v = std::wcstod(w.c_str(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// The duration fields from the value of "Duration:": hours from its characters 0 and 1, minutes
// from 3 and 4, seconds from the four characters 6 to 9.
void ReadDuration(const wxString& duration, CFileInfo* info) {
    info->m_nHours = LeadingInt(duration.Mid(0, 2));
    info->m_nMinutes = LeadingInt(duration.Mid(3, 2));
    info->m_fSeconds = static_cast<float>(LeadingDouble(duration.Mid(6, 4)));
    // Whole minutes are counted in 64 bits so an absurd hour count cannot overflow.
    long long wholeSeconds = (static_cast<long long>(info->m_nHours) * 60 + info->m_nMinutes) * 60;
    float total = static_cast<float>(wholeSeconds) + info->m_fSeconds;
    info->m_szDurationSec = wxString::Format("%0.1f", static_cast<double>(total));
    size_t comma = duration.find(',');
    info->m_szDuration = comma == wxString::npos ? wxString() : duration.Left(comma);
}

// The stream lengths of a "Lengths:" value ("video 30.00, audio 6.00"): each kind's number, when
// the value names it and the number is a length.
void ReadLengths(const wxString& lengths, CFileInfo* info) {
    for (const auto& [kind, seconds] :
         {std::pair{"video ", &info->m_fVideoSeconds}, std::pair{"audio ", &info->m_fAudioSeconds}}) {
        const size_t at = lengths.find(kind);
        if (at == wxString::npos) continue;
        const double value = LeadingDouble(lengths.Mid(at + std::char_traits<char>::length(kind)));
        *seconds = value > 0 ? value : 0;
    }
}

bool Fail(const wxString& text) {
    ReportProbeError(text, 0);
    return false;
}

} // namespace

wxString GetInfoValue(const wxString& text, const wxString& key) {
    size_t found = text.find(key);
    if (found == wxString::npos) return wxString();
    size_t start = found + key.length() + 1;
    if (start >= text.length()) return wxString();
    wxString window = text.Mid(start, start + 100);
    size_t cr = window.find('\r');
    if (cr == wxString::npos) return wxString();
    return window.Left(cr);
}

bool ParseFileInfo(const wxString& /*path*/, const wxString& text, CFileInfo* info) {
    if (!info) return false;
    *info = CFileInfo{};

    info->m_szBitrate = GetInfoValue(text, "bitrate:");
    // A file without sound, or without pictures, still has a length: the trim is clamped to it
    // and the run's progress counts it.
    const wxString duration = GetInfoValue(text, "Duration:");
    if (!duration.empty()) ReadDuration(duration, info);
    ReadLengths(GetInfoValue(text, "Lengths:"), info);

    wxString video = GetInfoValue(text, "Video:");
    if (video.empty()) return Fail(text);
    std::vector<wxString> pieces;
    SplitString(video, &pieces, ",", true);
    if (pieces.size() <= 2) return Fail(text);
    info->m_szVideoCodec = pieces[0];
    // Three independent tests per piece; a later match overwrites an earlier one.
    for (const wxString& piece : pieces) {
        if (piece.find("x") != wxString::npos) info->m_szVideoSize = TrimLeft(piece);
        if (piece.find("kb/s") != wxString::npos) info->m_szVideoBitrate = TrimLeft(piece);
        if (piece.find("tb") != wxString::npos) info->m_szFrameRate = TrimLeft(piece);
    }

    wxString audio = GetInfoValue(text, "Audio:");
    SplitString(audio, &pieces, ",", true);
    if (pieces.size() <= 2) return Fail(text);
    info->m_szAudioCodec = TrimLeft(pieces[0]);
    info->m_szSampleRate = pieces[1];
    info->m_szChannels = pieces[2];
    if (pieces.size() > 3) info->m_szAudioBitrate = pieces[3];

    return true;
}

void ReportProbeError(const wxString& text, int show) {
    if (show == 1) AppMessageBox(text, MB_OK);
}

int DurationSecondsOf(const CFileInfo& info) {
    if (info.m_szDurationSec.empty()) return 0;
    float seconds = static_cast<float>(LeadingDouble(info.m_szDurationSec));
    int whole = 0, hours = 0, minutes = 0, secs = 0;
    SecondsToHMS(seconds, &whole, &hours, &minutes, &secs);
    return whole;
}
