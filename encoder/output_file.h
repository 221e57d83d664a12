// The output file, opened and written by the program itself.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <string>

namespace zarvo {

// Opens the output for writing without truncating it: a new file is created, and an existing one
// is written only when it is an empty regular file (the file the window claimed for the run). A
// file that holds data or is no regular file (a pipe, a device) is left untouched: null with the
// reason. `created` tells whether this run made the file. The context writes through the
// descriptor it opened, so a file put in the name's place later is never written.
AVIOContext* OpenOutput(const std::string& path, bool& created, std::string& error);

// The descriptor an output context writes to.
int OutputFileDescriptor(const AVIOContext* pb);

// Writes what is buffered, closes the file and frees the context; an error code when writing or
// closing failed, else 0.
int CloseOutput(AVIOContext** pb);

} // namespace zarvo
