// Whole text files as lines, with the encoding and line ends they were read in.
#pragma once

#include <optional>
#include <string_view>
#include <vector>
#include <wx/string.h>

struct TextFile {
    enum class Encoding { Utf8, Utf8Bom, Utf16Le };
    Encoding encoding = Encoding::Utf8;
    bool crlf = false;
    std::vector<wxString> lines;
};

// Reads a file as UTF-16LE (with its BOM) or UTF-8 (with or without BOM); invalid bytes become
// U+FFFD. Nothing when the file cannot be opened.
std::optional<TextFile> ReadTextFile(const wxString& path);

// Writes through a temporary file in the same folder, flushed to disk, then renamed over the
// old file: a reader sees the old or the new file whole, never a half-written one.
bool WriteTextFileAtomically(const wxString& path, const TextFile& text);

// Writes every byte to the descriptor, going on after interruptions; false on an error.
bool WriteAllToFd(int fd, std::string_view bytes);
