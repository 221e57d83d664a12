// Whole files: reading them safely, and writing them whole through links, hard links and
// temporary files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <wx/string.h>

// The largest settings, language, parameter, task or configuration file read: a thousand times
// any real one, so that a file grown without end (or a link to /dev/zero) cannot take the
// memory. A larger file is treated as one that cannot be read.
constexpr long long kMaxTextFileBytes = 64LL << 20;

// The bytes of a regular file of at most kMaxTextFileBytes. Nothing for a missing or unreadable
// file and for anything that is not a regular file: a folder, a FIFO (never waited on), a device.
// `info`, when given, gets the file's status as it was read.
std::optional<std::string> ReadFileBytes(const wxString& path, struct stat* info = nullptr);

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

// Writes every byte to the descriptor, going on after interruptions; false on an error.
bool WriteAllToFd(int fd, std::string_view bytes);
