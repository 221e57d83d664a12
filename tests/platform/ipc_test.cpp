// The path messages' socket: UTF-16 payloads and their limits, the peer's user, the listener's
// life and what it drops.
#include "ipc.h"
#include "test_support.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <poll.h>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Collects what a listener hands on, from its thread.
struct Received {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<CIpcMessage> messages;

    CIpcListener::Handler Handler() {
        return [this](const CIpcMessage& message) {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back(message);
            changed.notify_all();
        };
    }
    bool WaitFor(size_t count) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(60), [&] { return messages.size() >= count; });
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return messages.size();
    }
};

std::string Header(std::uint32_t kind, std::uint32_t size) {
    std::string out;
    for (std::uint32_t v : {kind, size})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

// The address of the socket file at `path`.
sockaddr_un SocketAddress(const wxString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string p(path.utf8_str());
    std::memcpy(address.sun_path, p.data(), p.size());
    return address;
}

// Connects and writes raw bytes, then closes: what a faulty or hostile sender does.
void SendRaw(const wxString& path, const std::string& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_un address = SocketAddress(path);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    if (!bytes.empty()) {
        ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    ::close(fd);
}

std::string Units(std::initializer_list<char16_t> units) { return Utf16Le(std::u16string(units)); }

const wxString kOddNames[] = {
    "/v/clip.avi",
    "/v/my clip \"final\".mp4",
    "/v/it's; $(rm -rf x) -y.avi",
    wxString::FromUTF8("/v/Überraschung für dich.mkv"),
    wxString::FromUTF8("/视频/片段.mp4"),
    wxString::FromUTF8("/v/\xF0\x9F\x8E\xAC film.webm"), // outside the basic plane: a surrogate pair
    "",
};

TEST(IpcPayloadTest, PathsSurviveEncodingWhole) {
    for (const wxString& path : kOddNames) {
        const std::string bytes = EncodeUtf16(path, true);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string(2, '\0'));
        EXPECT_EQ(DecodeCopyData(bytes), std::optional<wxString>(path)) << path;
        EXPECT_EQ(DecodeAddFileMessage(bytes), std::optional<wxString>(path)) << path;
    }
    // The pair takes two UTF-16 units.
    EXPECT_EQ(EncodeUtf16(wxString::FromUTF8("\xF0\x9F\x8E\xAC"), false), Units({0xD83C, 0xDFAC}));
    // A message is its kind, its payload's length, then the payload.
    EXPECT_EQ(EncodeIpcMessage(IpcMessageKind::AddFile, "a"), Header(0x464, 4) + Units({'a', 0}));
}

TEST(IpcPayloadTest, CopyDataReadsUpToItsFirstZeroWithinTheBlock) {
    const struct {
        const char* what;
        std::string payload;
        std::optional<wxString> text;
    } cases[] = {
        {"no zero: the whole block", Units({'/', 'a', '.', 'x'}), wxString("/a.x")},
        {"text after the zero is not read", Units({'/', 'a', 0, 'b'}), wxString("/a")},
        {"an odd last byte is no character", Units({'/', 'a'}) + "x", wxString("/a")},
        {"empty block", std::string(), wxString()},
        {"empty text", Units({0, 'a'}), wxString()},
        {"lone high surrogate", Units({'a', 0xD800, 'b'}), std::nullopt},
        {"lone low surrogate", Units({0xDC00}), std::nullopt},
        {"high surrogate at the end", Units({'a', 0xDBFF}), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeCopyData(c.payload), c.text) << c.what;
}

TEST(IpcPayloadTest, AddFileMessageHoldsAtMost254CharactersAndItsZero) {
    const wxString longest = "/" + wxString('a', 249) + ".avi"; // 254
    ASSERT_EQ(longest.length(), 254u);
    EXPECT_EQ(DecodeAddFileMessage(EncodeUtf16(longest, true)), std::optional<wxString>(longest));
    // One more character would be cut by the buffer and name another file: refused.
    EXPECT_EQ(DecodeAddFileMessage(EncodeUtf16(longest + "x", true)), std::nullopt);
    // The limit counts UTF-16 units: 252 letters and a pair are 254 units.
    const wxString pair = wxString::FromUTF8("\xF0\x9F\x8E\xAC");
    EXPECT_TRUE(DecodeAddFileMessage(EncodeUtf16(wxString('a', 252) + pair, true)).has_value());
    EXPECT_FALSE(DecodeAddFileMessage(EncodeUtf16(wxString('a', 253) + pair, true)).has_value());
    // Without its zero the text's end is unknown.
    EXPECT_EQ(DecodeAddFileMessage(EncodeUtf16("/a.avi", false)), std::nullopt);
    EXPECT_EQ(DecodeAddFileMessage(std::string()), std::nullopt);
    EXPECT_EQ(DecodeAddFileMessage(Units({'a', 0xDC00, 0})), std::nullopt);
}

TEST(IpcPeerTest, OnlyTheSameUserPasses) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_TRUE(PeerUidMatches(pair[0], ::geteuid()));
    EXPECT_FALSE(PeerUidMatches(pair[0], ::geteuid() + 1));
    ::close(pair[0]);
    ::close(pair[1]);
    // Something that is no socket has no peer.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    EXPECT_FALSE(PeerUidMatches(pipeFds[0], ::geteuid()));
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
}

TEST(IpcSocketPathTest, PrivateRuntimeFolderOrAFolderOfOurOwn) {
    TempDir dir;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    // As the session sets it: without a trailing "/".
    const std::string folder(dir.Path().BeforeLast('/').utf8_str());
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    EXPECT_EQ(GetIpcSocketPath(), dir.Path() + "corvane.sock");

    // A runtime folder that others can enter is not trusted.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const wxString fallback = GetIpcSocketPath();
    EXPECT_EQ(fallback, wxString::Format("/tmp/corvane-%u/corvane.sock", unsigned(::geteuid())));
    struct stat st {};
    ASSERT_EQ(::lstat(wxString::Format("/tmp/corvane-%u", unsigned(::geteuid())).utf8_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);

    SetIpcSocketPathForTesting(dir.Path() + "t.sock");
    EXPECT_EQ(GetIpcSocketPath(), dir.Path() + "t.sock");
    SetIpcSocketPathForTesting(wxString());

    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

TEST(IpcListenerTest, DeliversBothKindsFromTheSameUser) {
    TempDir dir;
    const wxString path = dir.Path() + "l.sock";
    Received received;
    CIpcListener listener;
    ASSERT_TRUE(listener.Start(path, received.Handler()));
    struct stat st {};
    ASSERT_EQ(::lstat(path.utf8_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const wxString odd = wxString::FromUTF8("/v/my \"clip\" 片段.avi");
    EXPECT_TRUE(SendIpcMessage(path, IpcMessageKind::CopyData, odd));
    EXPECT_TRUE(SendIpcMessage(path, IpcMessageKind::AddFile, "/v/b.mp4"));
    // Several messages over one connection.
    SendRaw(path, EncodeIpcMessage(IpcMessageKind::AddFile, "/v/c.mkv") +
                      EncodeIpcMessage(IpcMessageKind::CopyData, "/v/d.mkv"));
    ASSERT_TRUE(received.WaitFor(4));
    std::lock_guard<std::mutex> guard(received.lock);
    EXPECT_EQ(received.messages[0].kind, IpcMessageKind::CopyData);
    EXPECT_EQ(DecodeCopyData(received.messages[0].payload), std::optional<wxString>(odd));
    EXPECT_EQ(received.messages[1].kind, IpcMessageKind::AddFile);
    EXPECT_EQ(DecodeAddFileMessage(received.messages[1].payload), std::optional<wxString>("/v/b.mp4"));
    EXPECT_EQ(DecodeAddFileMessage(received.messages[2].payload), std::optional<wxString>("/v/c.mkv"));
    EXPECT_EQ(DecodeCopyData(received.messages[3].payload), std::optional<wxString>("/v/d.mkv"));
}

TEST(IpcListenerTest, MalformedConnectionsAreDroppedAndTheNextIsServed) {
    TempDir dir;
    const wxString path = dir.Path() + "l.sock";
    Received received;
    CIpcListener listener;
    ASSERT_TRUE(listener.Start(path, received.Handler()));

    const std::string payload = EncodeUtf16("/v/a.avi", true);
    const struct {
        const char* what;
        std::string bytes;
    } garbage[] = {
        {"nothing at all", std::string()},
        {"half a header", std::string("\x4A\x00\x00", 3)},
        {"unknown kind", Header(0x4B, payload.size()) + payload},
        {"payload longer than allowed", Header(0x4A, kMaxIpcPayloadBytes + 1) + payload},
        {"payload cut short", Header(0x464, payload.size() + 10) + payload},
        {"text, not a message", "GET / HTTP/1.0\r\n\r\n"},
    };
    for (const auto& g : garbage)
        SendRaw(path, g.bytes);
    // A good message before a bad one in the same connection still arrives; the rest is dropped.
    SendRaw(path, EncodeIpcMessage(IpcMessageKind::CopyData, "/v/first.avi") + Header(0x99, 2) + "xx" +
                      EncodeIpcMessage(IpcMessageKind::CopyData, "/v/never.avi"));
    EXPECT_TRUE(SendIpcMessage(path, IpcMessageKind::AddFile, "/v/after.avi"));
    ASSERT_TRUE(received.WaitFor(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> guard(received.lock);
    ASSERT_EQ(received.messages.size(), 2u);
    EXPECT_EQ(DecodeCopyData(received.messages[0].payload), std::optional<wxString>("/v/first.avi"));
    EXPECT_EQ(DecodeAddFileMessage(received.messages[1].payload), std::optional<wxString>("/v/after.avi"));
}

TEST(IpcListenerTest, StalledSenderDoesNotHoldStop) {
    TempDir dir;
    const wxString path = dir.Path() + "l.sock";
    Received received;
    auto listener = std::make_unique<CIpcListener>();
    ASSERT_TRUE(listener->Start(path, received.Handler()));
    // A sender that connects, sends half a header and waits.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = SocketAddress(path);
    ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::send(fd, "\x4A\x00", 2, MSG_NOSIGNAL), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener->Stop();
    EXPECT_FALSE(listener->IsListening());
    struct stat st {};
    EXPECT_NE(::lstat(path.utf8_str(), &st), 0);
    ::close(fd);
    EXPECT_EQ(received.Count(), 0u);
}

// A connected socket that sends nothing; -1 when it cannot connect.
int ConnectIdle(const wxString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = SocketAddress(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(IpcListenerTest, IdlePeersNeitherStallOthersNorStay) {
    TempDir dir;
    const wxString path = dir.Path() + "l.sock";
    Received received;
    CIpcListener listener;
    ASSERT_TRUE(listener.Start(path, received.Handler()));
    // Twenty connections of the same user that send nothing, and one that sends half a header.
    std::vector<int> idle;
    for (int i = 0; i < 20; ++i) {
        const int fd = ConnectIdle(path);
        ASSERT_GE(fd, 0) << i;
        idle.push_back(fd);
    }
    ASSERT_EQ(::send(idle[0], "\x4A\x00", 2, MSG_NOSIGNAL), 2);
    // Served beside them: the message arrives well before twenty idle peers served one after the
    // other would have let it through (a second each), even on a busy machine.
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(SendIpcMessage(path, IpcMessageKind::AddFile, "/v/next.avi"));
    ASSERT_TRUE(received.WaitFor(1));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    // The idle peers are closed soon: their reads see the end.
    for (int fd : idle) {
        pollfd p{fd, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 60000), 1);
        char byte;
        EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);
        ::close(fd);
    }
    EXPECT_EQ(received.Count(), 1u);
}

TEST(IpcListenerTest, SendGivesUpWhenNobodyAccepts) {
    TempDir dir;
    const wxString path = dir.Path() + "stuck.sock";
    // A socket that listens but never accepts, its backlog filled.
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = SocketAddress(path);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(server, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = ConnectIdle(path);
        if (fd < 0) break;
        queued.push_back(fd);
    }
    auto result = std::async(std::launch::async,
                             [&] { return SendIpcMessage(path, IpcMessageKind::AddFile, "/v/a.avi"); });
    const bool ended = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the sender still waits to connect";
    ::close(server); // lets a sender that still waits go
    EXPECT_FALSE(result.get());
    for (int fd : queued)
        ::close(fd);
}

TEST(IpcListenerTest, SocketPathRulesAndCleanUp) {
    TempDir dir;
    const wxString path = dir.Path() + "l.sock";
    Received received;
    {
        CIpcListener first;
        ASSERT_TRUE(first.Start(path, received.Handler()));
        // A live listener keeps its place; the second start fails and leaves it working.
        CIpcListener second;
        EXPECT_FALSE(second.Start(path, received.Handler()));
        EXPECT_TRUE(SendIpcMessage(path, IpcMessageKind::CopyData, "/v/a.avi"));
        EXPECT_TRUE(received.WaitFor(1));
        first.Stop();
        struct stat st {};
        EXPECT_NE(::lstat(path.utf8_str(), &st), 0) << "the socket file is removed";
        // Nothing listens: sending fails.
        EXPECT_FALSE(SendIpcMessage(path, IpcMessageKind::CopyData, "/v/a.avi"));
    }

    // A socket file left by a program that died is replaced.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = SocketAddress(path);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        CIpcListener listener;
        EXPECT_TRUE(listener.Start(path, received.Handler()));
    }

    // A file that is no socket is never removed or replaced.
    const wxString plain = dir.Path() + "plain.sock";
    WriteBytes(plain, "keep");
    CIpcListener listener;
    EXPECT_FALSE(listener.Start(plain, received.Handler()));
    EXPECT_EQ(ReadBytes(plain), "keep");
    // Nor is a path that does not fit a socket address.
    EXPECT_FALSE(listener.Start(dir.Path() + wxString('s', 120), received.Handler()));
    EXPECT_FALSE(listener.IsListening());
}

} // namespace
