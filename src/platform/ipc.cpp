// The per-user socket through which other processes hand file paths to the running program.
#include "ipc.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char* kSocketName = "corvane.sock";
// A sender gives up connecting or sending after this long, so a stalled listener cannot hold it.
constexpr int kSendTimeoutMs = 2000;
// The listener serves its connections side by side; one that has sent nothing for this long
// is closed, and so is one that has not finished within the deadline.
constexpr int kIdlePeerMs = 1000;
constexpr int kConnectionDeadlineMs = 5000;
// Connections served at once; more wait in the backlog until one ends.
constexpr size_t kMaxConnections = 64;
constexpr int kBacklog = 128;
constexpr size_t kHeaderBytes = 8;

std::mutex g_testPathLock;
wxString g_testPath;

void PutLe32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t GetLe32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// The UTF-16 code units of `payload`, up to the first zero unit; `terminated` tells whether one
// was found. A trailing odd byte is no unit.
std::u16string UnitsUpToZero(const std::string& payload, bool* terminated) {
    std::u16string units;
    *terminated = false;
    for (size_t i = 0; i + 1 < payload.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(payload[i]) |
                                                    (static_cast<unsigned char>(payload[i + 1]) << 8));
        if (unit == 0) {
            *terminated = true;
            break;
        }
        units.push_back(unit);
    }
    return units;
}

// Strict UTF-16 decoding: an unpaired surrogate makes the text invalid.
std::optional<wxString> DecodeUnits(const std::u16string& units) {
    wxString text;
    text.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 >= units.size()) return std::nullopt;
            const char32_t low = units[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            text += wxUniChar(static_cast<unsigned>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
            ++i;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return std::nullopt;
        } else {
            text += wxUniChar(static_cast<unsigned>(unit));
        }
    }
    return text;
}

// A folder that only `uid` can reach: a real folder (no link), owned by it, without access for
// group or others.
bool IsPrivateFolder(const std::string& path, uid_t uid) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

class CFd {
  public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int get() const { return m_fd; }
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

  private:
    int m_fd;
};

// Connects to a listening socket; -1 with errno set when nothing listens there or when the
// listener's backlog stays full for kSendTimeoutMs (EAGAIN). Sends on the socket time out alike.
int ConnectTo(const std::string& path) {
    sockaddr_un address;
    if (!FillAddress(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    CFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return -1;
    // A Unix-domain connect waits for room in the backlog as long as a send would wait.
    timeval timeout{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) break;
        if (errno != EINTR) return -1;
    }
    return fd.release();
}

} // namespace

// One connection being served: the bytes read so far and its deadlines.
struct CIpcConnection {
    int fd = -1;
    std::string buffer;
    std::chrono::steady_clock::time_point lastRead;
    std::chrono::steady_clock::time_point deadline;
};

std::string EncodeUtf16(const wxString& text, bool terminate) {
    std::string out;
    auto put = [&out](std::uint32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>((unit >> 8) & 0xFF));
    };
    for (wxUniChar c : text) {
        std::uint32_t value = c.GetValue();
        if (value >= 0xD800 && value <= 0xDFFF) value = 0xFFFD;
        if (value < 0x10000) {
            put(value);
        } else {
            value -= 0x10000;
            put(0xD800 + (value >> 10));
            put(0xDC00 + (value & 0x3FF));
        }
    }
    if (terminate) put(0);
    return out;
}

std::string EncodeIpcMessage(IpcMessageKind kind, const wxString& path) {
    const std::string payload = EncodeUtf16(path, true);
    std::string message;
    PutLe32(message, static_cast<std::uint32_t>(kind));
    PutLe32(message, static_cast<std::uint32_t>(payload.size()));
    message += payload;
    return message;
}

std::optional<wxString> DecodeCopyData(const std::string& payload) {
    bool terminated = false;
    return DecodeUnits(UnitsUpToZero(payload, &terminated));
}

std::optional<wxString> DecodeAddFileMessage(const std::string& payload) {
    bool terminated = false;
    const std::u16string units = UnitsUpToZero(payload, &terminated);
    if (!terminated || units.size() > kAddFileMessageChars - 1) return std::nullopt;
    return DecodeUnits(units);
}

bool PeerUidMatches(int fd, uid_t uid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials))
        return false;
    return credentials.uid == uid;
}

wxString GetIpcSocketPath() {
    {
        std::lock_guard<std::mutex> lock(g_testPathLock);
        if (!g_testPath.empty()) return g_testPath;
    }
    const uid_t uid = ::geteuid();
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, uid)) {
        wxString folder = wxString::FromUTF8(runtime);
        if (!folder.EndsWith("/")) folder += "/";
        return folder + kSocketName;
    }
    // Without a runtime folder, one of our own in /tmp; a folder of that name that someone else
    // made, or that others can reach, is not used.
    const std::string folder = "/tmp/corvane-" + std::to_string(uid);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return wxString();
    if (!IsPrivateFolder(folder, uid)) return wxString();
    return wxString::FromUTF8(folder) + "/" + kSocketName;
}

void SetIpcSocketPathForTesting(const wxString& path) {
    std::lock_guard<std::mutex> lock(g_testPathLock);
    g_testPath = path;
}

bool SendIpcMessage(const wxString& socketPath, IpcMessageKind kind, const wxString& path) {
    CFd fd(ConnectTo(std::string(socketPath.utf8_str())));
    if (fd.get() < 0) return false;
    // A path is handed only to a program of the same user.
    if (!PeerUidMatches(fd.get(), ::geteuid())) return false;
    const std::string message = EncodeIpcMessage(kind, path);
    size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t n = ::send(fd.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

CIpcListener::~CIpcListener() {
    Stop();
}

bool CIpcListener::Start(const wxString& socketPath, Handler handler) {
    if (IsListening()) return false;
    const std::string path(socketPath.utf8_str());
    sockaddr_un address;
    if (!FillAddress(path, &address)) return false;

    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) return false;
        // A socket that answers belongs to a running program; only a dead one is replaced.
        const int live = ConnectTo(path);
        if (live >= 0) {
            ::close(live);
            return false;
        }
        if (errno != ECONNREFUSED) return false;
        ::unlink(path.c_str());
    }

    CFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) return false;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) return false;
    // Nobody can connect before listen(), so the mode is right before the first connection.
    if (::chmod(path.c_str(), 0600) != 0 || ::stat(path.c_str(), &st) != 0 ||
        ::listen(fd.get(), kBacklog) != 0) {
        ::unlink(path.c_str());
        return false;
    }
    CFd wake(::eventfd(0, EFD_CLOEXEC));
    if (wake.get() < 0) {
        ::unlink(path.c_str());
        return false;
    }

    m_handler = std::move(handler);
    m_path = path;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    m_listenFd = fd.release();
    m_wakeFd = wake.release();
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        Stop();
        return false;
    }
    return true;
}

void CIpcListener::Stop() {
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof(one));
        m_thread.join();
    }
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        m_listenFd = -1;
        // Only our own socket file goes: another program may have replaced it meanwhile.
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino)
            ::unlink(m_path.c_str());
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
}

void CIpcListener::Run() {
    using Clock = std::chrono::steady_clock;
    std::vector<CIpcConnection> connections;
    const auto drop = [](CIpcConnection& c) {
        ::close(c.fd);
        c.fd = -1;
    };
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({m_wakeFd, POLLIN, 0});
        fds.push_back({m_listenFd, static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0});
        auto next = Clock::time_point::max();
        for (const CIpcConnection& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
            next = std::min({next, c.deadline, c.lastRead + std::chrono::milliseconds(kIdlePeerMs)});
        }
        int timeoutMs = -1;
        if (next != Clock::time_point::max())
            timeoutMs = static_cast<int>(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1));
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;

        // Connections are read in the order they were accepted, so messages of senders that send
        // one after another arrive in their order.
        const auto now = Clock::now();
        for (size_t i = 0; i < connections.size(); ++i) {
            CIpcConnection& c = connections[i];
            if (fds[i + 2].revents && !Serve(&c)) {
                drop(c);
                continue;
            }
            if (now >= c.deadline || now - c.lastRead >= std::chrono::milliseconds(kIdlePeerMs)) drop(c);
        }
        std::erase_if(connections, [](const CIpcConnection& c) { return c.fd < 0; });

        if (!(fds[1].revents & POLLIN)) continue;
        while (connections.size() < kMaxConnections) {
            const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                // Out of descriptors or the like: wait a little instead of spinning on poll.
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED) ::usleep(50 * 1000);
                break;
            }
            if (!PeerUidMatches(fd, ::geteuid())) {
                ::close(fd);
                continue;
            }
            CIpcConnection c;
            c.fd = fd;
            c.lastRead = Clock::now();
            c.deadline = c.lastRead + std::chrono::milliseconds(kConnectionDeadlineMs);
            // What is there already is read at once.
            if (!Serve(&c)) {
                ::close(fd);
                continue;
            }
            connections.push_back(std::move(c));
        }
    }
    for (CIpcConnection& c : connections)
        drop(c);
}

bool CIpcListener::Serve(CIpcConnection* c) {
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::recv(c->fd, chunk, sizeof(chunk), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            return false;
        }
        // The sender has closed its end; whatever it left unfinished is dropped with it.
        if (got == 0) return false;
        c->lastRead = std::chrono::steady_clock::now();
        c->buffer.append(chunk, static_cast<size_t>(got));
        // Every whole message is handed on; a malformed one ends the connection.
        for (;;) {
            if (c->buffer.size() < kHeaderBytes) break;
            const auto* bytes = reinterpret_cast<const unsigned char*>(c->buffer.data());
            const std::uint32_t kind = GetLe32(bytes);
            const std::uint32_t size = GetLe32(bytes + 4);
            if (kind != static_cast<std::uint32_t>(IpcMessageKind::CopyData) &&
                kind != static_cast<std::uint32_t>(IpcMessageKind::AddFile))
                return false;
            if (size > kMaxIpcPayloadBytes) return false;
            if (c->buffer.size() < kHeaderBytes + size) break;
            CIpcMessage message;
            message.kind = static_cast<IpcMessageKind>(kind);
            message.payload = c->buffer.substr(kHeaderBytes, size);
            c->buffer.erase(0, kHeaderBytes + size);
            if (m_handler) m_handler(message);
        }
    }
    return true;
}
