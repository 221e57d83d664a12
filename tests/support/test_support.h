// Helpers shared by the test suites: temporary folders, files, an application folder of the
// test's own, and an answerer in place of message boxes.
#pragma once

#include <optional>
#include <string>
#include <vector>
#include <wx/string.h>

#include "msgbox.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending in "/".
    const wxString& Path() const { return m_path; }
    wxString operator/(const wxString& name) const { return m_path + name; }

private:
    wxString m_path;
};

void WriteBytes(const wxString& path, const std::string& bytes);
std::string ReadBytes(const wxString& path);
// The UTF-16LE bytes of a text, without a byte-order mark; a character beyond the basic plane
// becomes its surrogate pair.
std::string Utf16Le(const std::u16string& text);
std::string Utf16Le(const wxString& text);
// The text of a UTF-16LE file after its two-byte mark, line ends ("\r\n") as they are; empty when
// the file is shorter than the mark.
wxString ReadUtf16File(const wxString& path);

// The permission bits of a file (links followed); 0 when it is missing.
unsigned FileMode(const wxString& path);
// The type and permission bits of `path` itself (a link not followed); 0 when it is missing.
unsigned TypeAndMode(const wxString& path);
// How many entries (files, folders, hidden ones too) a folder holds.
int FilesIn(const wxString& folder);
// Whether `path` itself is a symbolic link.
bool IsSymbolicLink(const wxString& path);

// Sets the process's file-creation mask for one scope.
class ScopedUmask {
public:
    explicit ScopedUmask(unsigned mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    unsigned m_old;
};

// The arguments a command text of the run log stands for: words split at blanks, a word in
// double quotes read with its backslash escapes ("\\\"", "\\\\", "\\n", "\\r", "\\t", "\\xHH",
// "\\uHHHH"). Nothing when the text is not of that form.
std::optional<std::vector<wxString>> ReadCommandText(const wxString& text);

// The arguments "/bin/sh" reads a command line as, its first word included: the line is given to
// the shell's "set --" and never run. Nothing when the shell fails on it or prints an error.
std::optional<std::vector<wxString>> ShellWords(const wxString& line);

// What a program run by RunProgram printed (standard output and error) and its exit status (-1
// when it could not start or was killed).
struct ProgramRun {
    int exitCode = -1;
    std::string output;
};
// Runs argv[0] with the other entries as its arguments (no shell) and collects its output; kills
// it after `timeoutSeconds`.
ProgramRun RunProgram(const std::vector<wxString>& argv, int timeoutSeconds);

// Writes a shell script ("#!/bin/sh" and `body`) that anyone may run: a stand-in for a program.
void WriteScript(const wxString& path, const std::string& body);

// What a stand-in program waits on to live exactly as long as the test needs it: a named pipe
// that this object holds open for writing. A stand-in that ends with WaitCommand() reads the
// pipe until every writer has closed it, so it runs until it is killed, Release() is called, the
// hold is destroyed or the test program ends, however slow the machine is.
class StandInHold {
public:
    // Makes the pipe at `path` (a new name) and holds it.
    explicit StandInHold(const wxString& path);
    ~StandInHold();
    StandInHold(const StandInHold&) = delete;
    StandInHold& operator=(const StandInHold&) = delete;

    // The shell command that waits on the hold in the script's own process (its pid stays the
    // script's): the last line of a stand-in's body.
    std::string WaitCommand() const;
    // Lets every stand-in waiting on the hold end; one started later ends at once.
    void Release();

private:
    wxString m_path;
    int m_fd = -1;
};

// Makes the program believe its executable lies in `folder` (ending in "/"), so the settings,
// language and profile files are looked for there; restores the real path when it ends.
class ScopedAppFolder {
public:
    explicit ScopedAppFolder(const wxString& folder, const wxString& exeName = "Corvane");
    ~ScopedAppFolder();
};

// Answers every message box with the next answer (the last one repeats) and records the texts.
class ScopedMessageBoxAnswerer {
public:
    explicit ScopedMessageBoxAnswerer(std::vector<int> answers = {IDOK});
    ~ScopedMessageBoxAnswerer();

    // Starts again with new answers, the texts and styles seen so far forgotten.
    void Reset(std::vector<int> answers = {IDOK});

    std::vector<wxString> Texts() const;
    std::vector<unsigned> Styles() const;

private:
    MessageBoxHandler m_previous;
};
