// Text, code-page and path utilities.
#include "utils.h"

#include "codepage.h"
#include "msgbox.h"
#include "paths.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <wx/datetime.h>

namespace {
wxString TrimRight(const wxString& s) { return wxString(s).Trim(true); }
} // namespace

// The text after the last separator is always pushed, even when empty, so the count is the kept
// pieces plus one: with "," and keepEmpty false, "a,,b" gives "a", "b" and 2, and "a," gives "a",
// "" and 2.
int SplitString(const wxString& text, std::vector<wxString>* out, const wxString& separator, bool keepEmpty) {
    out->clear();
    // With no separator, the whole text, right-trimmed, is the one piece.
    if (separator.empty()) {
        out->push_back(TrimRight(text));
        return 1;
    }
    int kept = 0;
    size_t start = 0;
    for (size_t pos = text.find(separator, start); pos != wxString::npos; pos = text.find(separator, start)) {
        wxString piece = TrimRight(text.substr(start, pos - start));
        start = pos + separator.length();
        if (!piece.empty() || keepEmpty) {
            out->push_back(piece);
            ++kept;
        }
    }
    out->push_back(TrimRight(text.substr(start)));
    return kept + 1;
}

// The text is decoded as UTF-8, a null text counting as empty; capacity includes the terminator,
// and when it is too small false is returned with the buffer unwritten.
bool AnsiToWide(const char* text, wchar_t* buffer, size_t capacity) {
    std::wstring wide = DecodeUtf8(text ? std::string_view(text) : std::string_view());
    if (capacity < wide.size() + 1) return false;
    std::wmemcpy(buffer, wide.c_str(), wide.size() + 1);
    return true;
}

// The text is encoded as UTF-8 under the same capacity rule, counted in bytes.
bool WideToOem(const wchar_t* text, char* buffer, size_t capacity) {
    std::string bytes = EncodeUtf8(text ? std::wstring_view(text) : std::wstring_view());
    if (capacity < bytes.size() + 1) return false;
    std::memcpy(buffer, bytes.c_str(), bytes.size() + 1);
    return true;
}

bool SecondsToHMS(float seconds, int* whole, int* hours, int* minutes, int* secs) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(seconds));
    // Only the integer before the point counts; callers pass durations and positions.
    long long parsed = std::strtoll(text, nullptr, 10);
    // The value is held at the int limits before dividing: 3725.9 gives 1 hour, 2 minutes and 5
    // seconds; -90.5 gives 0, -1 and -30, since division truncates toward zero.
    int w = static_cast<int>(std::clamp<long long>(parsed, INT_MIN, INT_MAX));
    *whole = w;
    *hours = w / 3600;
    *minutes = (w % 3600) / 60;
    *secs = w - (*hours * 60 + *minutes) * 60;
    return true;
}

// True becomes "-1", a char its unsigned byte value, and a date its weekday, month, day and year
// joined by commas; null, an invalid date and other types give empty text.
wxString VariantToString(const wxVariant& value) {
    if (value.IsNull()) return wxString();
    const wxString type = value.GetType();
    if (type == "long") return wxString::Format("%ld", value.GetLong());
    if (type == "double") return wxString::Format("%f", value.GetDouble());
    if (type == "bool") return value.GetBool() ? "-1" : "0";
    if (type == "string") return value.GetString();
    if (type == "char") return wxString::Format("%d", static_cast<int>(static_cast<unsigned char>(value.GetChar())));
    if (type == "datetime") {
        wxDateTime date = value.GetDateTime();
        if (!date.IsValid()) return wxString();
        return date.Format("%A,%B,%d,%Y");
    }
    return wxString();
}

wxString GetFileExt(const wxString& path) {
    // The last dot anywhere in the path counts and is dropped: "clip.tar.gz" gives "gz", and a
    // path with no dot gives empty text.
    int dot = path.Find('.', true);
    return dot == wxNOT_FOUND ? wxString() : path.Mid(dot + 1);
}

wxString MakeFolderPath(const wxString& path) {
    // A relative path would name a folder under whatever the working folder happens to be.
    if (!path.StartsWith("/")) return wxString();
    // Every name is kept whole: a blank at a name's end is part of the name here, and dropping it
    // would make and use another folder. Only the empty names of doubled slashes go; a trailing
    // "/" stays.
    wxString working;
    // For "/a//b/" this makes "/a", skips the empty name, makes "/a/b", then checks "/a/b/" at the
    // last empty name and returns it; a non-folder in the way or a failed make gives empty text.
    for (size_t start = 1;;) {
        const size_t slash = path.find('/', start);
        const bool last = slash == wxString::npos;
        const wxString name = path.substr(start, last ? wxString::npos : slash - start);
        if (!name.empty() || last) {
            working += "/" + name;
            // A file in the way is no folder: nothing could be written below it.
            if (PathExists(working) ? !IsFolder(working) : !MakeFolder(working)) return wxString();
        }
        if (last) return working;
        start = slash + 1;
    }
}

wxString CreateFolderPath(const wxString& path) {
    const wxString folder = MakeFolderPath(path);
    // Empty text is reported in a box naming the requested path.
    if (folder.empty()) AppMessageBox(wxString::Format("Create  outPut file path %s Failed!", path), MB_OK);
    return folder;
}

wxString PathInFolder(const wxString& folder, const wxString& name) {
    return folder.EndsWith("/") ? folder + name : folder + "/" + name;
}

// The name is only checked, not created: "/v/clip.mp4" if it is free, else "/v/clip_0.mp4", then
// "/v/clip_1.mp4" and on.
wxString MakeUniqueFileName(const wxString& path) {
    if (!PathExists(path)) return path;
    SplitPathParts parts = SplitPath(path);
    for (int counter = 0;; ++counter) {
        wxString candidate =
            wxString::Format("%s%s%s_%d%s", parts.drive, parts.folder, parts.name, counter, parts.ext);
        if (!PathExists(candidate)) return candidate;
    }
}

namespace {
} // namespace

// When creation fails because the name was taken meanwhile, the search repeats; any other failure
// returns the name unclaimed.
wxString TakeUniqueFileName(const wxString& path, CHeldFile* created) {
    for (;;) {
        const wxString candidate = MakeUniqueFileName(path);
        bool exists = false;
        // Taken by someone else since it was found free: the next free one.
        if (CreateNewFile(candidate, created, &exists) || !exists) return candidate;
    }
}

// Only "%s" and "%%" are read; other "%" sequences stay as written, extra arguments are ignored
// and a "%s" past the last argument adds nothing: "%s of %d%%" with {"3"} gives "3 of %d%".
wxString FormatStrings(const wxString& format, std::initializer_list<wxString> args) {
    wxString out;
    auto next = args.begin();
    for (size_t i = 0; i < format.length(); ++i) {
        if (format[i] == '%' && i + 1 < format.length()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's') {
                if (next != args.end()) out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
