// Chunk-wise decoding of the encoder's output.
#include "output_text.h"

#include "codepage.h"

namespace {

// How many bytes at the end of `s` start a UTF-8 sequence that is not complete yet.
size_t IncompleteTail(const std::string& s) {
    size_t n = s.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(s[n - back]);
        if ((c & 0xC0) == 0x80) continue; // continuation byte: look further back
        size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return need > back ? back : 0;
    }
    return 0;
}

} // namespace

wxString COutputDecoder::Decode(const char* bytes, size_t size) {
    m_pending.append(bytes, size);
    size_t keep = IncompleteTail(m_pending);
    std::string_view whole(m_pending.data(), m_pending.size() - keep);
    wxString text = FromUtf8Lenient(whole);
    m_pending.erase(0, m_pending.size() - keep);
    return text;
}

wxString COutputDecoder::Flush() {
    wxString text = FromUtf8Lenient(m_pending);
    m_pending.clear();
    return text;
}

wxString COutputChunks::Add(const char* bytes, size_t size) {
    // A line longer than this is no line of the encoder's: it is passed on as it stands rather
    // than held back without end.
    constexpr size_t kMaxHeldChars = 8192;
    m_held += m_decoder.Decode(bytes, size);
    const size_t end = m_held.find_last_of("\r\n");
    if (end == wxString::npos && m_held.length() <= kMaxHeldChars) return wxString();
    const size_t cut = end == wxString::npos ? m_held.length() : end + 1;
    wxString text = m_held.Left(cut);
    m_held.erase(0, cut);
    return text;
}

wxString COutputChunks::Finish() {
    wxString text = m_held + m_decoder.Flush();
    m_held.clear();
    return text;
}
