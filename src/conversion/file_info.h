// The media information of one file, as the encoder's probe report gives it, and its parser.
#pragma once

#include <wx/string.h>

// What a probe learnt about one file. Created empty (every text empty, every number 0).
// The texts keep the whole value the report holds: a size element with its bracketed aspect
// note is often longer than 20 characters, and the picture-mode rewrite and the File Property
// dialog both need it whole.
struct CFileInfo {
    wxString m_szBitrate;      // overall bitrate: the value after "bitrate:"
    wxString m_szVideoCodec;   // first element of the video description
    wxString m_szVideoBitrate; // the video element that holds "kb/s"
    wxString m_szVideoSize;    // the video element that holds "x": width "x" height and any note
    wxString m_szFrameRate;    // the video element that holds "tb"
    wxString m_szSampleRate;   // second element of the audio description
    wxString m_szAudioCodec;   // first element of the audio description
    wxString m_szAudioBitrate; // fourth element of the audio description, when there is one
    wxString m_szChannels;     // third element of the audio description
    wxString m_szDurationSec;  // the duration in seconds, "%0.1f"
    wxString m_szDuration;     // the duration as the encoder printed it, up to its first ","
    // The seconds the first video and the first audio stream last, from the report's "Lengths:"
    // line; 0 when it tells none. Only the output check reads them: the task file and the File
    // Property dialog go on with the fields above.
    double m_fVideoSeconds = 0;
    double m_fAudioSeconds = 0;
    int m_nHours = 0;
    int m_nMinutes = 0;
    float m_fSeconds = 0;
};

// The value that follows `key` in a report (the one character after the key is skipped), up to
// the first carriage return of a window of s + 100 characters that starts at the value's
// index s. Empty when the key is missing or no carriage return lies within that window.
wxString GetInfoValue(const wxString& text, const wxString& key);

// Fills `info` from a probe report. The duration and the streams' lengths are read whenever the
// report gives them, whatever streams it describes. True when the video and audio descriptions
// were found. On failure the fields filled so far keep their values. `path` names the probed
// file; the parse reads only `text`.
bool ParseFileInfo(const wxString& path, const wxString& text, CFileInfo* info);

// Shows `text` in a message box only when `show` is exactly 1.
void ReportProbeError(const wxString& text, int show);

// The whole seconds of a record's "%0.1f" duration text, as the probe thread stores them in its
// task; an empty or unreadable text gives 0.
int DurationSecondsOf(const CFileInfo& info);
