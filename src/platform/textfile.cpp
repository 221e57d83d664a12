// Reading whole files safely and replacing them whole.
#include "textfile.h"

#include "codepage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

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

// Temporary files are the target's name, "." and twelve hex digits. A name too long for that is
// cut (at a character's start) so the temporary name still fits the folder's name limit.
constexpr size_t kTempSuffixBytes = 13;

std::string FolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string TempStem(const std::string& file) {
    const std::string folder = FolderOf(file);
    std::string base = file.substr(folder.size());
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    const size_t room = static_cast<size_t>(limit) > kTempSuffixBytes ? static_cast<size_t>(limit) - kTempSuffixBytes : 1;
    if (base.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return folder + base + ".";
}

bool IsTempOf(const std::string& name, const std::string& stemName) {
    if (name.size() != stemName.size() + kTempSuffixBytes - 1 || name.compare(0, stemName.size(), stemName) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<long>(stemName.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A writer holds a lock on its temporary file until the rename; a kill releases it. A temporary
// file of this target that nobody holds is what a killed write left, and goes.
void RemoveLeftTemps(const std::string& file) {
    const std::string stem = TempStem(file);
    const std::string folder = FolderOf(file);
    const std::string stemName = stem.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTempOf(entry->d_name, stemName)) continue;
        const std::string path = folder + entry->d_name;
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            SameFile(opened, named))
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// Creates a new, empty file beside `file` (same folder, so a rename replaces it in one step) with
// the mode a new file of the user's gets: 0666 less the umask. The file is locked for as long as
// the descriptor stays open.
int CreateTempBeside(const std::string& file, std::string* temp) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::string stem = TempStem(file);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "%08x%04x", random(), counter++ & 0xFFFF);
        *temp = stem + suffix;
        const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return fd;
        }
        // Another write's clean-up may have taken the new file for a left one before the lock:
        // then the name no longer leads to it, and another name is tried.
        struct stat opened {}, named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp->c_str(), &named) == 0 &&
            SameFile(opened, named))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A regular file this process may write, and whose mode lets someone write it: a read-only file
// is kept even from root, who may write any file.
bool MayWrite(const std::string& file, const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// Writes the file with more than one name where it is, so that every name keeps it.
bool WriteInPlace(const std::string& file, const struct stat& st, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    bool ok = ::fstat(fd, &opened) == 0 && SameFile(opened, st) && S_ISREG(opened.st_mode);
    if (ok && static_cast<off_t>(bytes.size()) > opened.st_size) {
        // The space first: a disk too full for the new text fails here, before a byte changes.
        const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        ok = error == 0 || error == EOPNOTSUPP || error == EINVAL;
    }
    ok = ok && WriteAllToFd(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    return (::close(fd) == 0) && ok;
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

std::optional<std::string> ReadFileBytes(const wxString& path, struct stat* info) {
    if (path.empty()) return std::nullopt;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer, for good.
    const int fd = ::open(ToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxTextFileBytes) return std::nullopt;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() > static_cast<size_t>(kMaxTextFileBytes)) return std::nullopt;
    }
    if (info) *info = st;
    return bytes;
}

bool MayReplaceFile(const wxString& path) {
    const std::string file = FollowLinks(ToUtf8(path));
    struct stat st {};
    return !file.empty() && ::stat(file.c_str(), &st) == 0 && MayWrite(file, st);
}

bool WriteFileBytes(const wxString& path, std::string_view bytes) {
    const std::string target = ToUtf8(path);
    if (target.empty()) return false;
    // A link is written through: the file it names gets the new text and the link stays.
    const std::string file = FollowLinks(target);
    if (file.empty()) return false;
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return false;
    if (exists && !MayWrite(file, st)) return false;
    if (exists && st.st_nlink > 1) return WriteInPlace(file, st, bytes);

    RemoveLeftTemps(file);
    std::string temp;
    const int fd = CreateTempBeside(file, &temp);
    if (fd < 0) return false;
    // An existing file keeps its mode; a new one has the mode the creation gave it, which the
    // user's umask has shaped.
    bool ok = (!exists || ::fchmod(fd, st.st_mode & 07777) == 0) && WriteAllToFd(fd, bytes) && ::fsync(fd) == 0;
    // The rename comes before the close, while the lock still marks the file as in use.
    ok = ok && ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    ::close(fd);
    return ok;
}
