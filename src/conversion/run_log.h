// The run log "run.log": a diagnostic record of encoder command lines, in the application folder.
#pragma once

#include <wx/string.h>

// Run modes of the settings file that switch the log on (compared exactly).
inline constexpr const char* kRunModeDebugPrintCmd = "DEBUG_PRINT_CMD";
// The log is written and the encoder is not started: each command line is only logged.
inline constexpr const char* kRunModePrintCmdNoRun = "PRINT_CMD_NO_RUN";

// g_strAppDir followed by "run.log".
wxString GetRunLogPath();

// Whether the settings' run mode writes the log.
bool IsRunLogMode();

// Whether the settings' run mode only logs command lines instead of running the encoder.
bool IsPrintOnlyRunMode();

// Appends "HH:MM:SS text\r\n" (local time) to the run log, as UTF-16LE with a byte-order mark
// at the start of the file, when the run mode asks for the log or `force` is exactly 1.
// A log that cannot be opened is passed over silently; a failed write shows
// "Error　open Log file". Entries of several threads never interleave.
void WriteRunLog(const wxString& text, int force);
