// INI reading and writing over whole-file snapshots; writes go through a temporary file and rename.
#include "ini.h"

#include "textfile.h"

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ctime>
#include <sys/stat.h>
#include <vector>

#include "codepage.h"

namespace {

// One write at a time within the process: a write is a read-modify-replace of the whole file.
std::mutex g_iniWriteLock;

// Parsed files, checked against the file's identity, size and change time on every read, so a
// read always sees the file as it is now; only the parsing is saved (parameter files are read
// key by key, hundreds of times).
struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    timespec ctime{};
    std::shared_ptr<const TextFile> text;
};
std::mutex g_cacheLock;
std::map<wxString, CachedFile> g_cache;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::shared_ptr<const TextFile> LoadFile(const wxString& path) {
    struct stat st {};
    if (path.empty() || ::stat(ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino &&
            it->second.size == st.st_size && SameTime(it->second.mtime, st.st_mtim) &&
            SameTime(it->second.ctime, st.st_ctim))
            return it->second.text;
    }
    auto text = ReadTextFile(path);
    if (!text) return nullptr;
    auto shared = std::make_shared<const TextFile>(std::move(*text));
    // File times are coarse: a file changed within the last second may change again with the
    // same time and size, so only settled files are kept.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - st.st_mtim.tv_sec < 2 || now.tv_sec - st.st_ctim.tv_sec < 2) return shared;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (g_cache.size() > 64) g_cache.clear();
    g_cache[path] = CachedFile{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, shared};
    return shared;
}

bool IsSectionLine(const wxString& trimmed, wxString* name) {
    if (!trimmed.StartsWith("[")) return false;
    int close = trimmed.Find(']');
    if (close == wxNOT_FOUND) return false;
    *name = trimmed.Mid(1, close - 1).Strip(wxString::both);
    return true;
}

bool IsCommentLine(const wxString& trimmed) { return trimmed.StartsWith(";"); }

// Splits "key = value" into its trimmed parts; false for a line without "=".
bool SplitKeyLine(const wxString& line, wxString* key, wxString* value) {
    int eq = line.Find('=');
    if (eq == wxNOT_FOUND) return false;
    *key = line.Left(eq).Strip(wxString::both);
    if (value) *value = line.Mid(eq + 1).Strip(wxString::both);
    return true;
}

std::optional<wxString> FindValue(const std::vector<wxString>& lines, const wxString& section,
                                  const wxString& key) {
    bool inSection = false;
    for (const wxString& line : lines) {
        wxString trimmed = wxString(line).Strip(wxString::both);
        wxString name;
        if (IsSectionLine(trimmed, &name)) {
            inSection = name.IsSameAs(section, false);
            continue;
        }
        if (!inSection || trimmed.empty() || IsCommentLine(trimmed)) continue;
        wxString k, v;
        if (SplitKeyLine(line, &k, &v) && k.IsSameAs(key, false)) return v;
    }
    return std::nullopt;
}

wxString SanitizeValue(const wxString& value) {
    // A line end in a value would start a new line in the file and so a new key.
    wxString v = value;
    v.Replace("\r", " ");
    v.Replace("\n", " ");
    return v;
}

} // namespace

wxString GetPrivateProfileString(const wxString& section, const wxString& key, const wxString& def,
                                 size_t bufferChars, const wxString& file) {
    if (bufferChars == 0) return wxString();
    wxString result = def;
    if (auto text = LoadFile(file)) {
        if (auto value = FindValue(text->lines, section, key)) result = *value;
    }
    if (result.length() > bufferChars - 1) result.Truncate(bufferChars - 1);
    return result;
}

int GetPrivateProfileInt(const wxString& section, const wxString& key, int def, const wxString& file) {
    auto text = LoadFile(file);
    if (!text) return def;
    auto value = FindValue(text->lines, section, key);
    if (!value) return def;

    const wxString& v = *value;
    size_t i = 0;
    bool negative = false;
    if (i < v.length() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    long long n = 0;
    for (; i < v.length() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        if (n > 0xFFFFFFFFLL) n = 0xFFFFFFFFLL;
    }
    if (negative) n = -n;
    return static_cast<int>(static_cast<unsigned int>(n));
}

std::vector<wxString> GetPrivateProfileSectionNames(const wxString& file) {
    std::vector<wxString> names;
    auto text = LoadFile(file);
    if (!text) return names;
    for (const wxString& line : text->lines) {
        wxString name;
        if (IsSectionLine(wxString(line).Strip(wxString::both), &name)) names.push_back(name);
    }
    return names;
}

bool WritePrivateProfileString(const wxString& section, const wxString& key, const wxString& value,
                               const wxString& file) {
    std::lock_guard<std::mutex> lock(g_iniWriteLock);

    TextFile text;
    if (auto existing = ReadTextFile(file)) {
        text = std::move(*existing);
    } else {
        // A file that is there but cannot be read is not replaced by one holding only this key.
        struct stat st {};
        if (file.empty() || ::stat(ToUtf8(file).c_str(), &st) == 0 || errno != ENOENT) return false;
    }

    const wxString newLine = key + "=" + SanitizeValue(value);
    std::vector<wxString>& lines = text.lines;

    // Find the section and, inside it, the key or the place after its last entry.
    bool inSection = false;
    std::optional<size_t> sectionLine, lastEntry, keyLine;
    for (size_t i = 0; i < lines.size(); ++i) {
        wxString trimmed = wxString(lines[i]).Strip(wxString::both);
        wxString name;
        if (IsSectionLine(trimmed, &name)) {
            if (sectionLine && inSection) break;
            inSection = name.IsSameAs(section, false);
            if (inSection) {
                sectionLine = i;
                lastEntry = i;
            }
            continue;
        }
        if (!inSection || trimmed.empty()) continue;
        lastEntry = i;
        wxString k;
        if (!IsCommentLine(trimmed) && SplitKeyLine(lines[i], &k, nullptr) && k.IsSameAs(key, false)) {
            keyLine = i;
            break;
        }
    }

    if (keyLine) {
        text.SetLine(*keyLine, newLine);
    } else if (sectionLine) {
        text.InsertLine(*lastEntry + 1, newLine);
    } else {
        while (!lines.empty() && wxString(lines.back()).Strip(wxString::both).empty())
            text.RemoveLastLine();
        if (!lines.empty()) text.AppendLine(wxString());
        text.AppendLine("[" + section + "]");
        text.AppendLine(newLine);
    }
    return WriteTextFileAtomically(file, text);
}
