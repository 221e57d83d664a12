// A lenient UTF-8 codec; wx's own conversion gives an empty string for any invalid byte.
#include "codepage.h"

#include <algorithm>
#include <vector>

namespace {
// The length of the valid UTF-8 sequence at `i`, with its code point in `cp`; 0 when the byte
// there does not start one (overlong forms, surrogates and values past Unicode included).
size_t DecodeOne(std::string_view bytes, size_t i, char32_t* cp) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    size_t len;
    if (c < 0x80) {
        *cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        *cp = c & 0x1F;
        len = 2;
    } else if ((c & 0xF0) == 0xE0) {
        *cp = c & 0x0F;
        len = 3;
    } else if ((c & 0xF8) == 0xF0) {
        *cp = c & 0x07;
        len = 4;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid; DecodeUtf8 then moves on one byte,
    // and each leftover continuation byte becomes U+FFFD of its own.
    if (i + len > bytes.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        *cp = (*cp << 6) | (cc & 0x3F);
    }
    // The smallest code point each length may carry, indexed by length; for example C0 80 decodes
    // to 0, below minimum[2] = 0x80, so that overlong form is rejected.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (*cp < minimum[len] || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
    return len;
}
} // namespace

std::wstring DecodeUtf8(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const size_t len = DecodeOne(bytes, i, &cp);
        // An invalid byte costs one U+FFFD and one byte, so a bad lead byte followed by two
        // continuation bytes gives three U+FFFD.
        if (len == 0) {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        // Code points above U+FFFF go in as one wchar_t each, not as a surrogate pair.
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

wxString ReadableFileName(std::string_view bytes, size_t maxShown) {
    // One piece for each character shown or each byte written as an escape, so a shortened name
    // never cuts an escape in two.
    std::vector<wxString> pieces;
    size_t i = 0;
    while (i < bytes.size()) {
        char32_t cp = 0;
        const size_t len = DecodeOne(bytes, i, &cp);
        // Control characters, C1 included, would break the line or show nothing.
        const bool shown = len > 0 && cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0);
        if (!shown) {
            // A byte that starts no valid sequence is escaped alone (a length of 0 counts as 1). A
            // valid control character escapes each of its bytes: U+0085 is C2 85 and shows as
            // \xC2\x85.
            for (size_t k = 0; k < std::max<size_t>(len, 1); ++k)
                pieces.push_back(wxString::Format("\\x%02X", static_cast<unsigned char>(bytes[i + k])));
            i += std::max<size_t>(len, 1);
            continue;
        }
        pieces.push_back(cp == '\\' ? wxString("\\\\") : wxString(wxUniChar(static_cast<wxUint32>(cp))));
        i += len;
    }
    wxString out;
    if (pieces.size() <= maxShown) {
        for (const wxString& piece : pieces) out += piece;
        return out;
    }
    // The start and the end of the name, the name's type included, around an ellipsis.
    const size_t head = maxShown / 2, tail = maxShown - head;
    for (size_t k = 0; k < head; ++k) out += pieces[k];
    out += wxString::FromUTF8("\u2026");
    for (size_t k = pieces.size() - tail; k < pieces.size(); ++k) out += pieces[k];
    return out;
}

std::string EncodeUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        char32_t cp = static_cast<char32_t>(wc);
        // Values past U+10FFFF are also replaced, so every branch below writes a valid sequence;
        // U+FFFD itself encodes as EF BF BD.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string EncodeUtf16Le(std::wstring_view text) {
    std::string out;
    auto put = [&out](char32_t u) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>((u >> 8) & 0xFF));
    };
    for (wchar_t wc : text) {
        char32_t cp = static_cast<char32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        // Example: U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D and 0xF600 & 0x3FF is
        // 0x200, giving the units D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp);
        }
    }
    return out;
}

std::wstring DecodeUtf16Le(std::string_view bytes) {
    std::wstring out;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A high surrogate pairs only with a low one that follows it whole; otherwise it alone
        // becomes U+FFFD and the next unit is read on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t lo = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00)));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
        out.push_back(static_cast<wchar_t>(u));
    }
    return out;
}

std::optional<wxString> FromUtf8Strict(std::string_view bytes) {
    wxString text = FromUtf8Lenient(bytes);
    // Any U+FFFD put in for a bad byte re-encodes as EF BF BD, not as that byte, so the bytes
    // differ and invalid input gives nothing, while a real EF BF BD in the input survives.
    if (ToUtf8(text) != bytes) return std::nullopt;
    return text;
}
