// Private-profile INI files: section/key reads and writes with the semantics the settings,
// language, profile and parameter files rely on.
#pragma once

#include <cstdint>
#include <vector>
#include <wx/string.h>

// Every text of the system's INI files is read through a buffer of this many characters:
// a value holds at most one character less.
constexpr size_t kIniBufferChars = 250;
// A buffer that holds any value whole: for a value that a cut would turn into another one.
constexpr size_t kIniWholeValueChars = SIZE_MAX;

// Reads the value of `key` in `section` of `file`. Section and key names match without regard
// to case; white space around the value is dropped; a missing file, section or key gives `def`.
// The result is cut to `bufferChars - 1` characters, as a caller's buffer would cut it.
wxString GetPrivateProfileString(const wxString& section, const wxString& key, const wxString& def,
                                 size_t bufferChars, const wxString& file);

// A text in a form that the file gives back whole: reading drops white space at a value's ends, so
// a text with white space at an end is written in double quotes, and so is a text enclosed in
// double quotes itself (reading would take its own off). Any other text is written as it is.
wxString QuotedIniValue(const wxString& text);
// The text that QuotedIniValue gave: one pair of double quotes enclosing the value is taken off.
wxString UnquotedIniValue(const wxString& value);

// Reads the value as an integer: its leading decimal number (optional sign), 0 when it holds
// no number, `def` when the file, section or key is missing.
int GetPrivateProfileInt(const wxString& section, const wxString& key, int def, const wxString& file);

// The names of the sections of `file`, in file order; none for a missing file.
std::vector<wxString> GetPrivateProfileSectionNames(const wxString& file);

// Writes `value` under `key` in `section`, creating the file, the section and the key as needed.
// The file keeps its encoding (UTF-16LE with BOM, UTF-8 with or without BOM) and line ends, the
// lines the write does not change keep their bytes, and the file is written by WriteFileBytes
// (whole or not at all; through links; hard links kept; a read-only file left alone). A file that
// exists but cannot be read (or is no regular file of a sane size) is left alone, and a value
// holding a line end is not written: the write fails. Returns the write's success.
bool WritePrivateProfileString(const wxString& section, const wxString& key, const wxString& value,
                               const wxString& file);
