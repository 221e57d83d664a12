// Messages that hand a file path to the running program over a per-user Unix-domain socket.
//
// Wire format of one message: the kind as a 32-bit little-endian number, the payload's length in
// bytes as a 32-bit little-endian number, then the payload. Both kinds carry a UTF-16LE path: a
// copy-data message a text read up to its first zero within the payload, an add-file message a
// zero-terminated text of at most kAddFileMessageChars - 1 characters. A connection may carry
// several messages; the listener reads them until the sender closes its end. The listener serves
// its connections side by side and closes one that stays idle for a second.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <wx/string.h>

enum class IpcMessageKind : std::uint32_t {
    CopyData = 0x004A, // a copy-data block
    AddFile = 0x0464,  // the add-file message
};

// The add-file message's path is copied into a buffer of this many UTF-16 characters, its
// terminating zero included.
constexpr size_t kAddFileMessageChars = 255;
// The largest payload the listener reads; a longer message ends the connection.
constexpr std::uint32_t kMaxIpcPayloadBytes = 64 * 1024;

struct CIpcConnection;

struct CIpcMessage {
    IpcMessageKind kind = IpcMessageKind::CopyData;
    std::string payload;
};

// UTF-16LE bytes of `text`, with a terminating zero when `terminate` is set.
std::string EncodeUtf16(const wxString& text, bool terminate);

// One whole message, header and payload: the path as UTF-16LE with a terminating zero.
std::string EncodeIpcMessage(IpcMessageKind kind, const wxString& path);

// The text of a copy-data block: UTF-16LE up to its first zero character within the payload (a
// trailing odd byte is no character). Nothing when the text is not valid UTF-16.
std::optional<wxString> DecodeCopyData(const std::string& payload);

// The path of an add-file message. Nothing when it has no terminating zero, is not valid UTF-16,
// or does not fit the message's buffer (kAddFileMessageChars - 1 UTF-16 characters): a cut path
// would name another file.
std::optional<wxString> DecodeAddFileMessage(const std::string& payload);

// Whether the process at the other end of the connected Unix-domain socket `fd` runs as `uid`
// (SO_PEERCRED). False when the credentials cannot be read.
bool PeerUidMatches(int fd, uid_t uid);

// Where the running program listens: "corvane.sock" in $XDG_RUNTIME_DIR, or, when that is not
// set, in "/tmp/corvane-<uid>", a folder created for this user alone. Empty when no folder that
// only this user can reach is available.
wxString GetIpcSocketPath();
// Points GetIpcSocketPath at `path` (empty restores the normal place).
void SetIpcSocketPathForTesting(const wxString& path);

// Sends one message to the program listening at `socketPath`. False when nothing listens there,
// the listener runs as another user, or the message could not be written whole; connecting and
// sending each give up after two seconds.
bool SendIpcMessage(const wxString& socketPath, IpcMessageKind kind, const wxString& path);

// Listens at a socket path on a thread of its own and hands every well-formed message from a
// process of the same user to `handler`, on that thread. Connections from other users, unknown
// kinds, over-long or cut-off messages are dropped. Stop (or destruction) ends the thread and
// removes the socket file it made.
class CIpcListener {
  public:
    using Handler = std::function<void(const CIpcMessage&)>;

    CIpcListener() = default;
    ~CIpcListener();
    CIpcListener(const CIpcListener&) = delete;
    CIpcListener& operator=(const CIpcListener&) = delete;

    // Binds the socket (mode 0600) and starts the thread. False when the path is taken by a live
    // listener or by something that is not a socket, or when the socket cannot be made; nothing
    // else is touched then.
    bool Start(const wxString& socketPath, Handler handler);
    void Stop();
    bool IsListening() const { return m_listenFd >= 0; }

  private:
    void Run();
    // Reads what a connection has sent and hands on its whole messages; false when it has ended
    // or sent something malformed.
    bool Serve(CIpcConnection* connection);

    Handler m_handler;
    std::string m_path;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::thread m_thread;
};
