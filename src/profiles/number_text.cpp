// Locale-independent reading of the leading number of a text.
#include "number_text.h"

#include <charconv>
#include <climits>
#include <cwctype>
#include <string>

namespace {

// Index of the first character after leading blanks (the C library's isspace set).
size_t SkipBlanks(const wxString& text) {
    size_t i = 0;
    while (i < text.length() && std::iswspace(static_cast<wint_t>(text[i].GetValue())))
        ++i;
    return i;
}

} // namespace

int ParseLeadingInt(const wxString& text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i].GetValue() - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double ParseLeadingDouble(const wxString& text) {
    size_t i = SkipBlanks(text);
    // Only the characters a decimal number can hold are handed on; from_chars stops at the
    // first one that does not continue the number.
    std::string narrow;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    for (; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) break;
        narrow += static_cast<char>(c.GetValue());
    }
    double value = 0;
    auto result =
        std::from_chars(narrow.data(), narrow.data() + narrow.size(), value, std::chars_format::general);
    if (result.ec != std::errc()) return 0;
    return negative ? -value : value;
}
