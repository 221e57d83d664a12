// Text encodings: UTF-8 stands in for both the ANSI and the OEM code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <wx/string.h>

// Decodes UTF-8; a byte that does not start a valid sequence becomes U+FFFD, so text from a
// child process or a damaged file never turns into an empty string.
std::wstring DecodeUtf8(std::string_view bytes);

// Encodes to UTF-8; a lone surrogate becomes U+FFFD.
std::string EncodeUtf8(std::wstring_view text);

// Encodes to UTF-16LE bytes (no BOM); a lone surrogate becomes U+FFFD.
std::string EncodeUtf16Le(std::wstring_view text);

// UTF-16LE bytes as text; a lone surrogate reads as U+FFFD, a last odd byte is dropped.
std::wstring DecodeUtf16Le(std::string_view bytes);

inline wxString FromUtf8Lenient(std::string_view bytes) { return wxString(DecodeUtf8(bytes)); }
// The text of valid UTF-8 only: nothing when the text would not encode back to the same bytes,
// as a path read this way must name the same file as the bytes.
std::optional<wxString> FromUtf8Strict(std::string_view bytes);
// A file name's bytes as the user reads them: its text where it is valid UTF-8, each byte that is
// not (and each byte of a control character) as \xHH, and a backslash as \\, so a name holding
// U+FFFD or the text \xFF never reads like one holding a bad byte. A name of more than `maxShown`
// characters and escapes keeps its start and its end around an ellipsis.
wxString ReadableFileName(std::string_view bytes, size_t maxShown = std::string_view::npos);
inline std::string ToUtf8(const wxString& text) { return EncodeUtf8(text.ToStdWstring()); }
