// Console output of the encoder: whole lines with "\r\n" ends, one write each, with outside text defused.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zarvo {

// printf-style formatting into a string; longer results are cut at 1023 bytes.
template <typename... Args> std::string Format(const char* fmt, Args... args) {
    char buf[1024];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Writes one line (without its end) and "\r\n" to standard error in a single write, so a reader
// that takes the output in chunks sees a progress line whole.
void PrintLine(std::string_view line);

// Text that did not come from the encoder itself (file names, library messages) passes through
// here before it is printed: control characters become '?', and the markers the caller looks for
// ("global headers:", "time=", "Duration:", ...) lose their last character, so a file name can
// never make a failed run look successful or a probe report say something the file does not.
std::string DefuseText(std::string_view text);
// The same on text in place, without an allocation.
void DefuseInPlace(char* text, size_t size);

// Routes the libraries' own log lines (warnings and errors) through PrintLine.
void InstallLibraryLog();

// The same for the libavutil that a library loaded later (`library`, a dlopen handle) brought with
// it: the program carries its own libavutil, and libavfilter logs through the shared one.
void InstallLibraryLogIn(void* library);

} // namespace zarvo
