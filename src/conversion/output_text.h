// Turning the encoder's console output, read in chunks of bytes, into text chunk by chunk.
#pragma once

#include <cstddef>
#include <string>
#include <wx/string.h>

// Decodes chunks of UTF-8 (the code page that stands in for ANSI here). A character whose bytes
// a read split between two chunks is held back and decoded with the next chunk, so a chunk
// boundary never turns text into replacement characters; invalid bytes become U+FFFD.
class COutputDecoder {
  public:
    wxString Decode(const char* bytes, size_t size);
    // What is still held back, decoded as it is (at the end of the output).
    wxString Flush();

  private:
    std::string m_pending;
};

// The encoder's output as the window examines it, read by read. A read that ends inside a line
// keeps that unfinished line back and puts it before the next read's text, so a marker that a
// read boundary splits ("global headers:", "time=" ... "bitrate=") is still matched whole; each
// read's text is still examined as one chunk. Lines end at "\r" or "\n".
class COutputChunks {
  public:
    // The text to examine after a read: what was held back and the read's text up to its last
    // line end. Empty when the read ended no line.
    wxString Add(const char* bytes, size_t size);
    // What is left at the end of the output.
    wxString Finish();

  private:
    COutputDecoder m_decoder;
    wxString m_held;
};
