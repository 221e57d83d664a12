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
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace zarvo {

namespace {

std::mutex g_printLock;

void WriteAll(const char* p, size_t left) {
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

// The libraries log from their own threads, often just after an allocation failed there: the
// hook allocates nothing and throws nothing. A partial line waits here for its end; a line
// longer than the buffer is cut.
char g_logLine[2048];
size_t g_logLength = 0;
int g_logPrintPrefix = 1; // whether the next piece begins a line, and so takes the "[h264 @ ...]" prefix

void FlushLogLine() {
    while (g_logLength > 0 && g_logLine[g_logLength - 1] == '\r')
        --g_logLength;
    if (g_logLength > 0) {
        DefuseInPlace(g_logLine, g_logLength);
        g_logLine[g_logLength++] = '\r';
        g_logLine[g_logLength++] = '\n';
        WriteAll(g_logLine, g_logLength);
    }
    g_logLength = 0;
}

void LibraryLog(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) return;
    std::lock_guard lock(g_printLock);
    char piece[1024];
    av_log_format_line2(avcl, level, fmt, args, piece, sizeof piece, &g_logPrintPrefix);
    for (const char* p = piece; *p; ++p) {
        if (*p == '\n')
            FlushLogLine();
        else if (g_logLength < sizeof g_logLine - 2)
            g_logLine[g_logLength++] = *p;
    }
}

} // namespace

void DefuseInPlace(char* text, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u == 0x7F) text[i] = '?';
    }
    const std::string_view view(text, size);
    bool changed = true;
    while (changed) {
        changed = false;
        for (std::string_view marker : kMarkers) {
            size_t pos = view.find(marker);
            if (pos != std::string_view::npos) {
                text[pos + marker.size() - 1] = '_';
                changed = true;
            }
        }
    }
}

void PrintLine(std::string_view line) {
    // Short lines, which are nearly all, are put together without an allocation: a failure
    // for want of memory is told too.
    char buffer[1024];
    if (line.size() + 2 <= sizeof buffer) {
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\r';
        buffer[line.size() + 1] = '\n';
        std::lock_guard lock(g_printLock);
        WriteAll(buffer, line.size() + 2);
        return;
    }
    std::string text(line);
    text += "\r\n";
    std::lock_guard lock(g_printLock);
    WriteAll(text.data(), text.size());
}

std::string DefuseText(std::string_view text) {
    std::string out(text);
    DefuseInPlace(out.data(), out.size());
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
