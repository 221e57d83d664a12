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
