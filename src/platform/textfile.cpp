// Reading and atomically replacing whole text files.
#include "textfile.h"

#include "codepage.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <random>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool ReadAll(const std::string& path, std::string* bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes->append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::wstring DecodeUtf16Le(std::string_view bytes) {
    std::wstring out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

// The file that `path` names once every symbolic link on it is followed, also when that file
// does not exist yet; empty for a chain of links that never ends.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<size_t>(n) >= target.size()) return {};
        target.resize(static_cast<size_t>(n));
        if (target.front() != '/') {
            const size_t slash = current.rfind('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
        }
        current = std::move(target);
    }
    return {};
}

// Creates a new, empty file beside `file` (same folder, so a rename replaces it in one step) with
// the mode a new file of the user's gets: 0666 less the umask.
int CreateTempBeside(const std::string& file, std::string* temp) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%04x", random(), counter++ & 0xFFFF);
        *temp = file + suffix;
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

bool WriteAllToFd(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

void TextFile::SetLine(size_t index, const wxString& text) {
    if (index >= lines.size()) return;
    lines[index] = text;
    if (index < raw.size()) raw[index].clear();
}

void TextFile::InsertLine(size_t index, const wxString& text) {
    if (index > lines.size()) index = lines.size();
    raw.resize(lines.size());
    lines.insert(lines.begin() + static_cast<long>(index), text);
    raw.insert(raw.begin() + static_cast<long>(index), std::string());
}

void TextFile::RemoveLastLine() {
    if (lines.empty()) return;
    lines.pop_back();
    if (raw.size() > lines.size()) raw.resize(lines.size());
}

std::optional<TextFile> ReadTextFile(const wxString& path) {
    std::string bytes;
    if (path.empty() || !ReadAll(ToUtf8(path), &bytes)) return std::nullopt;

    TextFile file;
    std::string_view body(bytes);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        file.encoding = TextFile::Encoding::Utf16Le;
        body.remove_prefix(2);
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.encoding = TextFile::Encoding::Utf8Bom;
        body.remove_prefix(3);
    }
    const bool wide = file.encoding == TextFile::Encoding::Utf16Le;
    const size_t unit = wide ? 2 : 1;

    // Split the bytes themselves, so each line keeps what it was read from.
    size_t start = 0;
    while (start < body.size()) {
        size_t end = start;
        while (end < body.size() &&
               !(body[end] == '\n' && (!wide || (end + 1 < body.size() && body[end + 1] == '\0'))))
            end += unit;
        const size_t next = std::min(body.size(), end + unit);
        size_t stop = std::min(end, body.size());
        const bool cr =
            stop >= start + unit && body[stop - unit] == '\r' && (!wide || body[stop - 1] == '\0');
        if (cr) {
            stop -= unit;
            if (file.lines.empty() && end < body.size()) file.crlf = true;
        }
        const std::string_view content = body.substr(start, stop - start);
        file.lines.emplace_back(wide ? DecodeUtf16Le(content) : DecodeUtf8(content));
        file.raw.emplace_back(body.substr(start, next - start));
        start = next;
    }
    return file;
}

bool WriteTextFileAtomically(const wxString& path, const TextFile& text) {
    const std::string target = ToUtf8(path);
    if (target.empty()) return false;

    const bool wide = text.encoding == TextFile::Encoding::Utf16Le;
    auto encode = [wide](const std::wstring& s) { return wide ? EncodeUtf16Le(s) : EncodeUtf8(s); };
    const std::string eol = encode(text.crlf ? L"\r\n" : L"\n");
    const std::string lf = encode(L"\n");

    std::string bytes;
    switch (text.encoding) {
    case TextFile::Encoding::Utf16Le:
        bytes = "\xFF\xFE";
        break;
    case TextFile::Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF";
        break;
    case TextFile::Encoding::Utf8:
        break;
    }
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (i < text.raw.size() && !text.raw[i].empty()) {
            const std::string& raw = text.raw[i];
            bytes += raw;
            // The file's last line may have had no line end; a line follows it now.
            if (raw.size() < lf.size() || raw.compare(raw.size() - lf.size(), lf.size(), lf) != 0)
                bytes += eol;
        } else {
            bytes += encode(text.lines[i].ToStdWstring()) + eol;
        }
    }

    // A link is written through: the file it names gets the new text and the link stays.
    const std::string file = FollowLinks(target);
    if (file.empty()) return false;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    std::string temp;
    const int fd = CreateTempBeside(file, &temp);
    if (fd < 0) return false;
    // An existing file keeps its mode; a new one has the mode the creation gave it, which the
    // user's umask has shaped.
    bool ok = (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && WriteAllToFd(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}
