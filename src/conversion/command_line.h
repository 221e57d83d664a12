// Encoder command lines: the text shown in the run log and the Convert Info dialog, and the
// argument vector the encoder is started with, both built from the same parts.
#pragma once

#include "process.h"

#include <vector>
#include <wx/string.h>

// The encoder program's file name in the application folder.
inline constexpr const char* kEncoderProgram = "zarvocore.exe";

// Encoder options as separate arguments, the form the encoder is started with: a value with blanks
// is one argument. The command's text for the run log is read off the finished arguments.
struct COptionList {
    std::vector<wxString> m_Args;
    // The display aspect the profile's frame is shown at ("4:3"), for the picture mode; empty
    // when its pixels are square.
    wxString m_strFrameAspect = {};
};

struct CEncoderCommand {
    wxString m_strText;           // the command line as the Convert Info dialog shows it
    // The command line as the run log holds it: a POSIX shell reads it back as m_Args.
    wxString m_strLogText;
    std::vector<wxString> m_Args; // what the encoder is started with; no shell ever splits it
    wxString m_strSrcPath;        // the input path, trimmed at the left
    wxString m_strOutPath;        // the output path, trimmed at the left
};

// Adds the trim: "-ss START" when the start is above 0, then "-t LENGTH" (stop minus start) when
// the stop is above 0.
void AppendTrimOptions(COptionList* options, int startTime, int stopTime);

// The conversion command of one task: trim, then picture mode, then
// "<appDir>zarvocore.exe -y -i \"IN\" OPTIONS -qmin 1 -qmax 51 -level 13 \"OUT\"" with both paths
// trimmed at the left. In the arguments each path is one argument, whatever it holds. The text is
// made from the arguments: each path in double quotes, any other argument bare unless it is
// empty or holds a blank, a double quote, a backslash or a control character, and then quoted
// too; inside quotes a double quote or backslash takes a backslash before it and a line end or
// other control character is written as an escape ("\n", "\r", "\t", "\xHH"), so the text is
// one line that reads back as exactly the arguments. The log text keeps that layout in the
// quoting of a POSIX shell: a path in double quotes unless it holds a character that double
// quotes do not keep ("$", "`", "\\", "\"", "!", control characters, line ends) and then in
// single quotes, any other argument bare when it holds only plain word characters and in single
// quotes otherwise, a single quote written as '\''.
CEncoderCommand BuildConvertCommand(const wxString& appDir, const wxString& srcPath, const wxString& outPath,
                                    const COptionList& options, int startTime, int stopTime,
                                    const wxString& videoSize, int aspectMode);

// The probe command: "zarvocore.exe OPTION \"PATH\"" with the program by its bare name, so the
// application folder is searched first. `option` is "-i" or "-i ".
CEncoderCommand BuildProbeCommand(const wxString& path, const wxString& option);

// The priority of the encoder for the settings' level: 0 normal, 1 high, 2 real-time, 3 idle;
// any other level normal.
ProcessPriority PriorityForLevel(int level);
