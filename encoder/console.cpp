// Console output of the encoder: line writer, marker defusing and the libraries' log hook.
#include "console.h"

#include "shutdown.h"

extern "C" {
#include <libavutil/log.h>
}

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>

namespace zarvo {

namespace {

std::mutex g_printLock;

void WriteAll(const std::string& text) {
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{STDERR_FILENO, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            // Nobody can learn how the run ends, so an output would be kept that no one knows
            // to be whole: the run ends here, without it.
            AbandonRun(1);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

constexpr std::array<std::string_view, 8> kMarkers = {
    "global headers:", "time=",  "bitrate=", "bitrate:",
    "Duration:",       "Video:", "Audio:",   "Must supply at least one output file"};

// The library log collects partial lines here until their end arrives.
std::string g_logLine;

void LibraryLog(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char buf[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, fmt, args, buf, sizeof buf, &printPrefix);
    std::lock_guard lock(g_printLock);
    g_logLine += buf;
    size_t end;
    while ((end = g_logLine.find('\n')) != std::string::npos) {
        std::string line = g_logLine.substr(0, end);
        g_logLine.erase(0, end + 1);
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) WriteAll(DefuseText(line) + "\r\n");
    }
}

} // namespace

void PrintLine(std::string_view line) {
    std::string text(line);
    text += "\r\n";
    std::lock_guard lock(g_printLock);
    WriteAll(text);
}

std::string DefuseText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = '?';
    }
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::string_view marker : kMarkers) {
            size_t pos = out.find(marker);
            if (pos != std::string::npos) {
                out[pos + marker.size() - 1] = '_';
                changed = true;
            }
        }
    }
    return out;
}

void InstallLibraryLog() {
    av_log_set_level(AV_LOG_WARNING);
    av_log_set_callback(LibraryLog);
}

void InstallLibraryLogIn(void* library) {
    // Found in the library's own dependencies: the program's copy is not among them.
    auto setLevel = reinterpret_cast<decltype(&av_log_set_level)>(dlsym(library, "av_log_set_level"));
    auto setCallback =
        reinterpret_cast<decltype(&av_log_set_callback)>(dlsym(library, "av_log_set_callback"));
    if (setLevel) setLevel(AV_LOG_WARNING);
    if (setCallback) setCallback(LibraryLog);
}

} // namespace zarvo
