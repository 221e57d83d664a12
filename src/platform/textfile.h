// Whole text files as lines, with the encoding and line ends they were read in.
#pragma once

#include <optional>
#include <sys/stat.h>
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

// The largest settings, language, parameter, task or configuration file read: a thousand times
// any real one, so that a file grown without end (or a link to /dev/zero) cannot take the
// memory. A larger file is treated as one that cannot be read.
constexpr long long kMaxTextFileBytes = 64LL << 20;

// The bytes of a regular file of at most kMaxTextFileBytes. Nothing for a missing or unreadable
// file and for anything that is not a regular file: a folder, a FIFO (never waited on), a device.
// `info`, when given, gets the file's status as it was read.
std::optional<std::string> ReadFileBytes(const wxString& path, struct stat* info = nullptr);

// Reads a file as UTF-16LE (with its BOM) or UTF-8 (with or without BOM); invalid bytes read as
// U+FFFD. Nothing when ReadFileBytes gives nothing.
std::optional<TextFile> ReadTextFile(const wxString& path);

// Writes `bytes` as the whole file at `path`. A symbolic link is followed, through a chain of
// links and to a file that does not exist yet (a dangling link's target is made), and the file
// it names is written; the link stays. A target that exists is written only when it is a regular
// file this process may write (a read-only file is left alone). A file with one link is replaced
// through a temporary file in the same folder, flushed to disk and renamed over it: a reader
// sees the old or the new file whole, and a failed write leaves the old one. A file with more
// links is written in place, so every name keeps the same file; its space is taken before the
// first byte changes, so a full disk leaves it as it was. An existing file keeps its mode, a new
// one gets 0666 less the user's umask. Temporary files that an earlier write of the same file
// left behind (a killed process) are removed first. False when nothing was written.
bool WriteFileBytes(const wxString& path, std::string_view bytes);

// Whether the file that `path` names (links followed) is one WriteFileBytes writes over: a
// regular file this process may write whose mode is not read-only (kept even from root).
bool MayReplaceFile(const wxString& path);

// The bytes of `text` in its encoding, each line followed by the file's line end, written by
// WriteFileBytes.
bool WriteTextFileAtomically(const wxString& path, const TextFile& text);

// UTF-16LE bytes as text; a lone surrogate reads as U+FFFD, a last odd byte is dropped.
std::wstring DecodeUtf16Le(std::string_view bytes);

// Writes every byte to the descriptor, going on after interruptions; false on an error.
bool WriteAllToFd(int fd, std::string_view bytes);
