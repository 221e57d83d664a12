// Process-wide globals of start-up and the window-free steps of the start-up sequence.
#pragma once

#include "settings.h"

#include <vector>
#include <wx/string.h>

extern const wxString g_strSeparator;
extern wxString g_strProductTitle;
extern wxString g_strWindowTitle;
extern std::vector<wxString> g_CmdLineFiles;
extern wxString g_strProductId;
extern CSystemSettings g_SystemSettings;

// The application folder, ending in "/"; the main dialog sets it from the settings object.
extern wxString g_strAppDir;

// The open dialog's filter: label and pattern list in turn, ended by an empty text.
extern const wchar_t* const* g_pszOpenFilter;

// The command line holds at most this many characters.
constexpr size_t kMaxCommandLine = 255;

// Joins program arguments into the command-line text, each in double quotes and separated by
// a blank, taking whole arguments only while the text stays within kMaxCommandLine. An argument
// holding a double quote is left out whole.
wxString BuildCommandLine(const std::vector<wxString>& args);

// Splits a command-line text into file paths: every quoted path is one entry, and so is every
// run of other text between quoted paths; entries are trimmed and empty ones dropped.
void ParseCommandLineText(const wxString& commandLine, std::vector<wxString>* files);

// A name that is not UTF-8 shows at most this many characters in the message that names it.
inline constexpr size_t kUnreadableNameChars = 80;
// The message names at most this many of them and counts the rest.
inline constexpr size_t kUnreadableNamesShown = 8;

// Decodes the process's arguments as UTF-8 whatever the locale says. The program's name (the
// first) is always kept; another argument that is not valid UTF-8 goes to `unreadable` instead,
// in its readable form (ReadableFileName, shortened to kUnreadableNameChars).
void DecodeProgramArguments(int argc, char** argv, std::vector<wxString>* args,
                            std::vector<wxString>* unreadable);
// The message, in the current language, naming files that cannot be added because their names
// are not UTF-8 (from the command line, the open dialog or a drop), given in their readable form:
// what happened, how to read the names, the first kUnreadableNamesShown of them and how many more
// there are. Empty when there are none.
wxString UnreadableNamesMessage(const std::vector<wxString>& names);
// Arguments left out by DecodeProgramArguments, for the start-up message.
extern std::vector<wxString> g_UnreadableArgs;
// The program's arguments after its own name, as DecodeProgramArguments read them. Every one is
// a file path: none is handed to the toolkit, whose option parsing would take names such as
// "--display=:1.mp4" for its own.
extern std::vector<wxString> g_ProgramArgs;

// Why the application folder cannot be used (no path to the executable that reads as UTF-8, or a
// folder that cannot be opened); empty when it can.
wxString ApplicationFolderProblem();

void InitProductStrings();
void SelectStartupLanguage(CSystemSettings* settings);
