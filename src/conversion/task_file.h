// The task file: one line per task in UTF-16LE with a byte-order mark; written only.
#pragma once

#include <vector>
#include <wx/string.h>

// One task's line without its line feed: input path, output path, profile name, input
// extension and note, each followed by the separator "$", joined as "%s$  %s$ %s$  %s$ %s$".
// Nothing is quoted: a "$" inside a path is written as it is.
wxString FormatTaskFileLine(const wxString& srcPath, const wxString& outPath, const wxString& profile,
                            const wxString& srcExt, const wxString& note);

// Writes the task file: the mark 0xFF 0xFE, then each line and a line feed (U+000A) in UTF-16LE,
// no carriage returns and no terminating zero, by WriteFileBytes: whole or not at all, through a
// link to the file it names (a dangling link's target is made), a file of several hard links in
// place. A target that exists and may not be written, or is not a plain file, is left alone.
// False when the file was not written; the target is then as it was.
bool WriteTaskFile(const wxString& path, const std::vector<wxString>& lines);
