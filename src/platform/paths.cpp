// POSIX implementation of the file and folder services.
#include "paths.h"

#include "codepage.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Guards g_exeOverride, which tests may set from any thread; empty means no override.
std::mutex g_exeLock;
wxString g_exeOverride;
} // namespace

SplitPathParts SplitPath(const wxString& path) {
    SplitPathParts parts;
    // Only the last component gives the extension: "/a.b/c.tar.gz" yields folder "/a.b/", name
    // "c.tar" and ext ".gz"; ".bashrc" yields an empty name and ext ".bashrc".
    int slash = path.Find('/', true);
    wxString file = slash == wxNOT_FOUND ? path : path.Mid(slash + 1);
    if (slash != wxNOT_FOUND) parts.folder = path.Left(slash + 1);
    int dot = file.Find('.', true);
    if (dot == wxNOT_FOUND) {
        parts.name = file;
    } else {
        parts.name = file.Left(dot);
        parts.ext = file.Mid(dot);
    }
    return parts;
}

bool NamesFitFileSystem(const wxString& path) {
    const std::string bytes = ToUtf8(path);
    // Running while start <= size also checks the part after the last "/"; for "/a/b" the parts
    // are 0, 1 and 1 bytes long. Lengths count UTF-8 bytes, so 100 three-byte characters (300
    // bytes) fail.
    for (size_t start = 0; start <= bytes.size();) {
        const size_t slash = std::min(bytes.find('/', start), bytes.size());
        if (slash - start > NAME_MAX) return false;
        start = slash + 1;
    }
    return true;
}

wxString GetExecutablePath() {
    {
        std::lock_guard<std::mutex> lock(g_exeLock);
        if (!g_exeOverride.empty()) return g_exeOverride;
    }
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
    // A path that fills the buffer may have been cut.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return wxString();
    // A path that does not read back to the same bytes would name other files than the program's.
    return FromUtf8Strict(std::string_view(buf, static_cast<size_t>(n))).value_or(wxString());
}

void SetExecutablePathForTesting(const wxString& path) {
    std::lock_guard<std::mutex> lock(g_exeLock);
    g_exeOverride = path;
}

wxString GetExecutableFolder() {
    SplitPathParts parts = SplitPath(GetExecutablePath());
    // When the executable path is empty, so is the folder.
    return parts.drive + parts.folder;
}

bool PathExists(const wxString& path) {
    struct stat st {};
    // lstat, so a dangling link still counts as existing, unlike IsFolder and IsRegularFile, which
    // follow links.
    return !path.empty() && ::lstat(ToUtf8(path).c_str(), &st) == 0;
}

bool IsMissing(const wxString& path) {
    struct stat st {};
    // errno is read only after stat failed, so a path that cannot be reached (EACCES) is not
    // missing.
    return !path.empty() && ::stat(ToUtf8(path).c_str(), &st) != 0 && errno == ENOENT;
}

bool IsFolder(const wxString& path) {
    struct stat st {};
    return !path.empty() && ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const wxString& path) {
    struct stat st {};
    return !path.empty() && ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsWritable(const wxString& path) { return !path.empty() && ::access(ToUtf8(path).c_str(), W_OK) == 0; }

// The 0777 mode is narrowed by the process umask.
bool MakeFolder(const wxString& path) { return !path.empty() && ::mkdir(ToUtf8(path).c_str(), 0777) == 0; }

bool RemoveFile(const wxString& path) {
    return !path.empty() && ::unlink(ToUtf8(path).c_str()) == 0;
}

namespace {
FileIdentity IdentityOfStat(const struct stat& st) {
    // Only here is valid set; a default FileIdentity equals nothing, not even itself.
    return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}
} // namespace

FileIdentity IdentityOf(const wxString& path) {
    struct stat st {};
    if (path.empty() || ::lstat(ToUtf8(path).c_str(), &st) != 0) return FileIdentity();
    return IdentityOfStat(st);
}

bool CreateNewFile(const wxString& path, CHeldFile* created, bool* exists) {
    // Closing first means a failed attempt leaves `created` holding no file.
    created->Close();
    *exists = false;
    if (path.empty()) return false;
    // O_EXCL with O_CREAT fails on any existing name, links included, so checking and creating are
    // one step.
    const int fd = ::open(ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *exists = errno == EEXIST;
        return false;
    }
    created->m_fd = fd;
    return true;
}

FileIdentity CHeldFile::Identity() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0) return FileIdentity();
    return IdentityOfStat(st);
}

bool CHeldFile::IsAt(const wxString& path) const {
    // Compares the path's lstat identity with the descriptor's fstat identity.
    return m_fd >= 0 && IdentityOf(path) == Identity();
}

bool CHeldFile::RemoveIfAt(const wxString& path) const {
    return IsAt(path) && RemoveFile(path);
}

void CHeldFile::Close() {
    // Setting -1 lets Close and the destructor run repeatedly without closing twice.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}


long long FileSizeBytes(const wxString& path) {
    struct stat st {};
    // stat follows links, so a link reports its target's size.
    if (path.empty() || ::stat(ToUtf8(path).c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}
