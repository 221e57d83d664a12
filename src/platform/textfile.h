// Whole text files as lines, with the encoding and line ends they were read in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <wx/string.h>

// Lines are read with the bytes they came from: a line that is written back unchanged keeps its
// bytes exactly (a byte that is not valid UTF-8 stays that byte); only lines set or inserted
// through the members below are encoded anew.
struct TextFile {
    enum class Encoding { Utf8, Utf8Bom, Utf16Le };
    Encoding encoding = Encoding::Utf8;
    bool crlf = false;
    std::vector<wxString> lines;
    // Per line: its bytes as read, line end included; empty for a line set or inserted since.
    std::vector<std::string> raw;

    void SetLine(size_t index, const wxString& text);
    void InsertLine(size_t index, const wxString& text);
    void AppendLine(const wxString& text) { InsertLine(lines.size(), text); }
    void RemoveLastLine();
};

// Reads a file as UTF-16LE (with its BOM) or UTF-8 (with or without BOM); invalid bytes read as
// U+FFFD. Nothing when the file cannot be opened.
std::optional<TextFile> ReadTextFile(const wxString& path);

// Writes through a temporary file in the same folder, flushed to disk, then renamed over the
// old file: a reader sees the old or the new file whole, never a half-written one. A symbolic
// link is followed and the file it names is replaced (the link stays); an existing file keeps
// its mode, a new one gets 0666 less the user's umask.
bool WriteTextFileAtomically(const wxString& path, const TextFile& text);

// Writes every byte to the descriptor, going on after interruptions; false on an error.
bool WriteAllToFd(int fd, std::string_view bytes);
