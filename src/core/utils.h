// Text, code-page and path utilities shared by every subsystem; no state, any thread.
#pragma once

#include "paths.h"

#include <initializer_list>
#include <vector>
#include <wx/string.h>
#include <wx/variant.h>

// Splits `text` at every occurrence of `separator`; each piece is trimmed at its right end and
// kept when not empty or when `keepEmpty` is set; the rest after the last separator, trimmed
// at its right end, is always kept. Returns the number of entries put into `out`.
int SplitString(const wxString& text, std::vector<wxString>* out, const wxString& separator, bool keepEmpty);

// Converts 8-bit text of the ANSI code page (UTF-8 here) with its terminator into `buffer`.
// Returns false and touches nothing when `capacity` wide characters cannot hold it all.
bool AnsiToWide(const char* text, wchar_t* buffer, size_t capacity);

// Converts wide text with its terminator into 8-bit text of the OEM code page (UTF-8 here).
// Returns false and touches nothing when `capacity` bytes cannot hold it all.
bool WideToOem(const wchar_t* text, char* buffer, size_t capacity);

// Splits seconds into whole seconds, hours, minutes and seconds (truncating, after rounding to
// six decimal places as "%f" prints them). Always true.
bool SecondsToHMS(float seconds, int* whole, int* hours, int* minutes, int* secs);

// The text of a property value: numbers as "%d"/"%f", booleans as "-1"/"0", dates as
// "%A,%B,%d,%Y", strings as they are, anything else empty.
wxString VariantToString(const wxVariant& value);

// Everything after the last "." anywhere in the path, or an empty text.
wxString GetFileExt(const wxString& path);

// Creates every missing folder of `path`. Returns the path with doubled "/" made single (each
// name whole, blanks at its ends included: they are part of a name here), or an empty
// text after showing "Create  outPut file path %s Failed!" when a folder cannot be created, a
// file stands in its way, or the path is not absolute (empty included).
wxString CreateFolderPath(const wxString& path);

// The same without a message, for callers that tell the user in their own words.
wxString MakeFolderPath(const wxString& path);

// The path of `name` in `folder`: one "/" between them, whether or not the folder ends with one.
wxString PathInFolder(const wxString& folder, const wxString& name);

// The path itself when nothing exists there, else the first free "%s%s%s_%d%s" variant.
wxString MakeUniqueFileName(const wxString& path);

// MakeUniqueFileName's name, taken at once: the file is created empty, so another program or
// window choosing a name at the same moment gets another one. The created file stays open in
// `*created`; when nothing can be created in the folder, the name comes back untaken and nothing
// is held.
wxString TakeUniqueFileName(const wxString& path, CHeldFile* created);

// Fills a format that comes from a file (a language text): each "%s" takes the next argument
// (nothing once they are used up), "%%" gives "%", and every other mark stays as it is, so a
// damaged format can never read arguments that are not there.
wxString FormatStrings(const wxString& format, std::initializer_list<wxString> args);
