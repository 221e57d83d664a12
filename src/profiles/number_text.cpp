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

long long ParseLeadingInt64(const wxString& text) {
    size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The magnitude stops at one past the range, so a long run of digits never overflows.
    constexpr unsigned long long kLimit = static_cast<unsigned long long>(LLONG_MAX) + 1;
    unsigned long long magnitude = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude > kLimit / 10 ? kLimit : magnitude * 10 + (text[i].GetValue() - '0');
        if (magnitude > kLimit) magnitude = kLimit;
    }
    if (negative) return magnitude >= kLimit ? LLONG_MIN : -static_cast<long long>(magnitude);
    return magnitude >= kLimit ? LLONG_MAX : static_cast<long long>(magnitude);
}

int ParseLeadingInt(const wxString& text) {
    const long long value = ParseLeadingInt64(text);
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
