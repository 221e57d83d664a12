// INI reading through an index of each file, made once per version of the file; writes change
// the file's bytes where the key goes and replace the file through WriteFileBytes.
#include "ini.h"

#include "codepage.h"
#include "paths.h"
#include "textfile.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>
#include <wx/wxcrt.h>

namespace {

// One write at a time within the process: a write is a read-modify-replace of the whole file.
std::mutex g_iniWriteLock;

// A file's text as code units: bytes of UTF-8, or 16-bit units of UTF-16LE. Names, keys and
// values are found by their units; only what a lookup returns is decoded.
struct Units {
    std::string_view body;
    bool wide = false;

    size_t size() const { return wide ? body.size() / 2 : body.size(); }
    unsigned operator[](size_t i) const {
        if (!wide) return static_cast<unsigned char>(body[i]);
        return static_cast<unsigned char>(body[2 * i]) | (static_cast<unsigned char>(body[2 * i + 1]) << 8);
    }
    size_t Byte(size_t unit) const { return wide ? (unit == size() ? body.size() : 2 * unit) : unit; }
    wxString Decode(size_t begin, size_t end) const {
        if (wide) return wxString(DecodeUtf16Le(body.substr(2 * begin, 2 * (end - begin))));
        return wxString(DecodeUtf8(body.substr(begin, end - begin)));
    }
    // The first unit `u` in [begin, end), or `end`.
    size_t Find(unsigned u, size_t begin, size_t end) const {
        if (!wide) {
            const void* at = std::memchr(body.data() + begin, static_cast<int>(u), end - begin);
            return at ? static_cast<size_t>(static_cast<const char*>(at) - body.data()) : end;
        }
        for (size_t i = begin; i < end; ++i)
            if ((*this)[i] == u) return i;
        return end;
    }
};

// The white space that a wxString's Strip drops: ASCII only.
bool IsStripSpace(unsigned u) { return u < 127 && wxIsspace(static_cast<wxChar>(u)); }

struct Range {
    size_t begin = 0, end = 0;
};

Range Trimmed(const Units& units, size_t begin, size_t end) {
    while (begin < end && IsStripSpace(units[begin])) ++begin;
    while (end > begin && IsStripSpace(units[end - 1])) --end;
    return {begin, end};
}

// One line: its text without the line end, and where the next line starts.
struct Line {
    size_t begin = 0, end = 0, next = 0;
    bool lineFeed = false;
};

Line LineAt(const Units& units, size_t begin) {
    Line line;
    line.begin = begin;
    const size_t lf = units.Find('\n', begin, units.size());
    line.lineFeed = lf < units.size();
    line.next = line.lineFeed ? lf + 1 : units.size();
    line.end = lf;
    if (line.end > begin && units[line.end - 1] == '\r') --line.end;
    return line;
}

enum class LineKind { Blank, Section, Comment, Other };

// What a line is; for a section line, `name` gets the range of its name.
LineKind Classify(const Units& units, const Line& line, Range* name) {
    const Range t = Trimmed(units, line.begin, line.end);
    if (t.begin == t.end) return LineKind::Blank;
    if (units[t.begin] == '[') {
        const size_t close = units.Find(']', t.begin + 1, t.end);
        if (close < t.end) {
            if (name) *name = Trimmed(units, t.begin + 1, close);
            return LineKind::Section;
        }
    }
    if (units[t.begin] == ';') return LineKind::Comment;
    return LineKind::Other;
}

// Splits "key = value" into its trimmed parts; false for a line without "=".
bool SplitKeyLine(const Units& units, const Line& line, Range* key, Range* value) {
    const size_t eq = units.Find('=', line.begin, line.end);
    if (eq == line.end) return false;
    *key = Trimmed(units, line.begin, eq);
    if (value) *value = Trimmed(units, eq + 1, line.end);
    return true;
}

std::wstring Folded(const wxString& name) { return name.Lower().ToStdWstring(); }

struct Encoding {
    size_t bom = 0;
    bool wide = false;
};

Encoding EncodingOf(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return {2, true};
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return {3, false};
    return {};
}

// One version of a file, with its sections found. The keys of a section are indexed the first
// time the section is looked up, so a file of many sections costs only what is read of it.
class IniIndex {
  public:
    explicit IniIndex(std::string bytes) : m_bytes(std::move(bytes)) {
        const Encoding encoding = EncodingOf(m_bytes);
        m_units = Units{std::string_view(m_bytes).substr(encoding.bom), encoding.wide};
        Section* current = nullptr;
        size_t blockBegin = 0;
        for (size_t at = 0; at < m_units.size();) {
            const Line line = LineAt(m_units, at);
            Range name;
            if (Classify(m_units, line, &name) == LineKind::Section) {
                if (current) current->blocks.push_back({blockBegin, line.begin});
                const wxString shown = m_units.Decode(name.begin, name.end);
                m_names.push_back(shown);
                current = &m_sections[Folded(shown)];
                blockBegin = line.next;
            }
            at = line.next;
        }
        if (current) current->blocks.push_back({blockBegin, m_units.size()});
    }

    const std::string& Bytes() const { return m_bytes; }
    const std::vector<wxString>& SectionNames() const { return m_names; }

    // The value of the first `key` of the section's blocks in file order, cut to `maxChars`.
    std::optional<wxString> Find(const wxString& section, const wxString& key, size_t maxChars) {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_sections.find(Folded(section));
        if (it == m_sections.end()) return std::nullopt;
        Section& s = it->second;
        if (!s.indexed) IndexKeys(&s);
        auto value = s.keys.find(Folded(key));
        if (value == s.keys.end()) return std::nullopt;
        // A unit-count bound keeps a cut read of a huge value from decoding all of it: a
        // character takes at most four bytes or two 16-bit units.
        const Range r = value->second;
        const size_t perChar = m_units.wide ? 2 : 4;
        const size_t end = maxChars < (r.end - r.begin) / perChar ? r.begin + maxChars * perChar : r.end;
        wxString text = m_units.Decode(r.begin, end);
        if (text.length() > maxChars) text.Truncate(maxChars);
        return text;
    }

  private:
    struct Section {
        std::vector<Range> blocks;
        bool indexed = false;
        std::unordered_map<std::wstring, Range> keys;
    };

    void IndexKeys(Section* section) {
        for (const Range& block : section->blocks) {
            for (size_t at = block.begin; at < block.end;) {
                const Line line = LineAt(m_units, at);
                at = line.next;
                if (Classify(m_units, line, nullptr) != LineKind::Other) continue;
                Range key, value;
                if (!SplitKeyLine(m_units, line, &key, &value)) continue;
                // The first of two equal keys wins.
                section->keys.emplace(Folded(m_units.Decode(key.begin, key.end)), value);
            }
        }
        section->indexed = true;
    }

    std::string m_bytes;
    Units m_units;
    std::vector<wxString> m_names;
    std::unordered_map<std::wstring, Section> m_sections;
    std::mutex m_lock;
};

// Indexed files by path. An entry is used while the file keeps its identity, size and times.
// Times are coarse: a file changed shortly before it was read may change again with the same
// size and times, so such an entry is "unsettled" and the file is read again at its next use
// (its index kept when the bytes are the same).
struct CachedFile {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{};
    timespec ctime{};
    bool settled = false;
    std::shared_ptr<IniIndex> index;
};
std::mutex g_cacheLock;
std::map<wxString, CachedFile> g_cache;
size_t g_cachedBytes = 0;
constexpr size_t kMaxCachedFiles = 64;
constexpr size_t kMaxCachedBytes = 256u << 20;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameVersion(const CachedFile& c, const struct stat& st) {
    return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && SameTime(c.mtime, st.st_mtim) &&
           SameTime(c.ctime, st.st_ctim);
}

// Whether a change after `readStart` must give the file another change time than `st` has
// (every change of the bytes or the times sets it to the clock, whatever a program sets the
// modification time to): it lies before the start by more than the file system's time step
// (whole seconds where the times carry no fraction, else a clock tick, well within a tenth of a
// second).
bool Settled(const struct stat& st, const timespec& readStart) {
    const long long margin = st.st_ctim.tv_nsec != 0 ? 100'000'000LL : 2'000'000'000LL;
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec; };
    return ns(st.st_ctim) < ns(readStart) - margin;
}

std::shared_ptr<IniIndex> LoadIndex(const wxString& path) {
    struct stat st {};
    if (path.empty() || ::stat(ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    std::shared_ptr<IniIndex> earlier;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        auto it = g_cache.find(path);
        if (it != g_cache.end()) {
            if (it->second.settled && SameVersion(it->second, st)) return it->second.index;
            earlier = it->second.index;
        }
    }
    timespec readStart{};
    ::clock_gettime(CLOCK_REALTIME, &readStart);
    struct stat read {};
    auto bytes = ReadFileBytes(path, &read);
    if (!bytes) return nullptr;
    auto index = earlier && earlier->Bytes() == *bytes ? earlier : std::make_shared<IniIndex>(std::move(*bytes));

    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_cache.find(path);
    if (it != g_cache.end()) {
        g_cachedBytes -= it->second.index->Bytes().size();
        g_cache.erase(it);
    }
    if (g_cache.size() >= kMaxCachedFiles || g_cachedBytes + index->Bytes().size() > kMaxCachedBytes) {
        g_cache.clear();
        g_cachedBytes = 0;
    }
    g_cache[path] = CachedFile{read.st_dev, read.st_ino, read.st_size, read.st_mtim, read.st_ctim,
                               Settled(read, readStart), index};
    g_cachedBytes += index->Bytes().size();
    return index;
}

void ForgetFile(const wxString& path) {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    auto it = g_cache.find(path);
    if (it == g_cache.end()) return;
    g_cachedBytes -= it->second.index->Bytes().size();
    g_cache.erase(it);
}

std::optional<wxString> FindValue(const wxString& file, const wxString& section, const wxString& key,
                                  size_t maxChars) {
    auto index = LoadIndex(file);
    if (!index) return std::nullopt;
    return index->Find(section, key, maxChars);
}

std::string Encode(const wxString& text, bool wide) {
    return wide ? EncodeUtf16Le(text.ToStdWstring()) : EncodeUtf8(text.ToStdWstring());
}

// The file's bytes with `key=value` set in `section`: the key's line replaced, or a line added
// after the section's last entry, or the section added at the end (after the file's trailing
// blank lines are dropped). Other lines keep their bytes; new lines take the line end of the
// file's first line, and a last line without its line end gets one, as a line follows it now.
// The bytes are copied once, into the result.
std::string WithKeySet(std::string_view bytes, const wxString& section, const wxString& key, const wxString& value) {
    const Encoding encoding = EncodingOf(bytes);
    const bool wide = encoding.wide;
    const std::string_view body = bytes.substr(encoding.bom);
    const Units units{body, wide};
    const std::string lf = Encode("\n", wide);

    bool crlf = false;
    if (units.size() > 0) {
        const Line first = LineAt(units, 0);
        crlf = first.lineFeed && first.end < first.next - 1;
    }
    const std::string eol = Encode(crlf ? "\r\n" : "\n", wide);
    const bool lastLineEnded =
        body.empty() || (body.size() >= lf.size() && body.compare(body.size() - lf.size(), lf.size(), lf) == 0);
    const std::string newLine = Encode(key + "=" + value, wide) + eol;
    const std::wstring sectionName = Folded(section), keyName = Folded(key);

    // The section's first part and, inside it, the key or the place after its last entry.
    bool inSection = false, found = false;
    std::optional<Line> keyLine, lastEntry, lastNonBlank;
    for (size_t at = 0; at < units.size();) {
        const Line line = LineAt(units, at);
        at = line.next;
        Range name;
        const LineKind kind = Classify(units, line, &name);
        if (kind != LineKind::Blank) lastNonBlank = line;
        if (kind == LineKind::Section) {
            if (found && inSection) break;
            inSection = Folded(units.Decode(name.begin, name.end)) == sectionName;
            if (inSection) {
                found = true;
                lastEntry = line;
            }
            continue;
        }
        if (!inSection || kind == LineKind::Blank) continue;
        lastEntry = line;
        Range k;
        if (kind == LineKind::Other && SplitKeyLine(units, line, &k, nullptr) &&
            Folded(units.Decode(k.begin, k.end)) == keyName) {
            keyLine = line;
            break;
        }
    }

    std::string out;
    out.reserve(bytes.size() + newLine.size() + 2 * eol.size() + 2 * section.length() + 8);
    out.append(bytes.substr(0, encoding.bom));
    // The bytes from `from` to the end, the last line ended.
    auto appendRest = [&](size_t from) {
        out.append(body.substr(from));
        if (!lastLineEnded && from < body.size()) out += eol;
    };
    if (keyLine) {
        out.append(body.substr(0, units.Byte(keyLine->begin)));
        out += newLine;
        appendRest(units.Byte(keyLine->next));
    } else if (found) {
        const size_t at = units.Byte(lastEntry->next);
        out.append(body.substr(0, at));
        if (!lastEntry->lineFeed) out += eol;
        out += newLine;
        appendRest(at);
    } else {
        if (lastNonBlank) {
            out.append(body.substr(0, units.Byte(lastNonBlank->next)));
            if (!lastNonBlank->lineFeed) out += eol;
            out += eol;
        }
        out += Encode("[" + section + "]", wide) + eol + newLine;
    }
    return out;
}

} // namespace

wxString GetPrivateProfileString(const wxString& section, const wxString& key, const wxString& def,
                                 size_t bufferChars, const wxString& file) {
    if (bufferChars == 0) return wxString();
    wxString result = FindValue(file, section, key, bufferChars - 1).value_or(def);
    if (result.length() > bufferChars - 1) result.Truncate(bufferChars - 1);
    return result;
}

namespace {
bool IsQuoted(const wxString& value) {
    return value.length() >= 2 && value.StartsWith("\"") && value.EndsWith("\"");
}
} // namespace

wxString QuotedIniValue(const wxString& text) {
    const bool blankAtAnEnd =
        !text.empty() && (IsStripSpace(text[0].GetValue()) || IsStripSpace(text.Last().GetValue()));
    return blankAtAnEnd || IsQuoted(text) ? "\"" + text + "\"" : text;
}

wxString UnquotedIniValue(const wxString& value) { return IsQuoted(value) ? value.Mid(1, value.length() - 2) : value; }

int GetPrivateProfileInt(const wxString& section, const wxString& key, int def, const wxString& file) {
    auto value = FindValue(file, section, key, kIniWholeValueChars);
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
    auto index = LoadIndex(file);
    return index ? index->SectionNames() : std::vector<wxString>();
}

bool WritePrivateProfileString(const wxString& section, const wxString& key, const wxString& value,
                               const wxString& file) {
    // A line end would start a new line in the file, and so another key or another value: such
    // a value is not stored at all.
    if (value.find_first_of("\r\n") != wxString::npos) return false;

    std::lock_guard<std::mutex> lock(g_iniWriteLock);
    // The file as it is now: its index's bytes, read again only when it has changed.
    const auto index = LoadIndex(file);
    if (!index) {
        // A file that is there but cannot be read (or is no regular file of a sane size) is not
        // replaced by one holding only this key.
        if (!IsMissing(file)) return false;
    }
    const std::string_view bytes = index ? std::string_view(index->Bytes()) : std::string_view();
    const bool existed = index != nullptr;
    const std::string changed = WithKeySet(bytes, section, key, value);
    // The file holds the value already (each start stores the language it read): nothing to
    // write, and a large file is not written again.
    if (existed && changed == bytes) return true;
    const bool written = WriteFileBytes(file, changed);
    ForgetFile(file);
    return written;
}
