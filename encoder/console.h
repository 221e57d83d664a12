// Console output of the encoder: whole lines with "\r\n" ends, one write each, with outside text defused.
#pragma once

#include <string>
#include <string_view>

namespace zarvo {

// Writes one line (without its end) and "\r\n" to standard error in a single write, so a reader
// that takes the output in chunks sees a progress line whole.
void PrintLine(std::string_view line);

// Text that did not come from the encoder itself (file names, library messages) passes through
// here before it is printed: control characters become '?', and the markers the caller looks for
// ("global headers:", "time=", "Duration:", ...) lose their last character, so a file name can
// never make a failed run look successful or a probe report say something the file does not.
std::string DefuseText(std::string_view text);

// Routes the libraries' own log lines (warnings and errors) through PrintLine.
void InstallLibraryLog();

} // namespace zarvo
