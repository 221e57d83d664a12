// Reading and atomically replacing whole text files.
#include "textfile.h"

#include "codepage.h"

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

std::optional<TextFile> ReadTextFile(const wxString& path) {
    std::string bytes;
    if (path.empty() || !ReadAll(ToUtf8(path), &bytes)) return std::nullopt;

    TextFile file;
    std::wstring text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        file.encoding = TextFile::Encoding::Utf16Le;
        text = DecodeUtf16Le(std::string_view(bytes).substr(2));
    } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        file.encoding = TextFile::Encoding::Utf8Bom;
        text = DecodeUtf8(std::string_view(bytes).substr(3));
    } else {
        text = DecodeUtf8(bytes);
    }

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) end = text.size();
        size_t stop = end;
        if (stop > start && text[stop - 1] == L'\r') {
            --stop;
            if (file.lines.empty()) file.crlf = true;
        }
        file.lines.emplace_back(text.substr(start, stop - start));
        start = end + 1;
    }
    return file;
}

bool WriteTextFileAtomically(const wxString& path, const TextFile& text) {
    const std::string target = ToUtf8(path);
    if (target.empty()) return false;

    std::wstring joined;
    const wchar_t* eol = text.crlf ? L"\r\n" : L"\n";
    for (const wxString& line : text.lines) {
        joined += line.ToStdWstring();
        joined += eol;
    }
    std::string bytes;
    switch (text.encoding) {
    case TextFile::Encoding::Utf16Le:
        bytes = "\xFF\xFE" + EncodeUtf16Le(joined);
        break;
    case TextFile::Encoding::Utf8Bom:
        bytes = "\xEF\xBB\xBF" + EncodeUtf8(joined);
        break;
    case TextFile::Encoding::Utf8:
        bytes = EncodeUtf8(joined);
        break;
    }

    std::string temp = target + ".XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    mode_t mode = 0644;
    if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAllToFd(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}
