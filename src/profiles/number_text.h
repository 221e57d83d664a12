// Reading the leading number of a text the way the C library's conversions do, independent of
// the process locale (a decimal point is always ".").
#pragma once

#include <wx/string.h>

// Optional leading blanks and sign, then digits; 0 when there are none. Clamped to the int range.
int ParseLeadingInt(const wxString& text);

// The same number clamped to the range of long long: a bitrate in bits per second outgrows int.
long long ParseLeadingInt64(const wxString& text);

// Optional leading blanks and sign, then a decimal number with optional fraction and exponent;
// 0 when the text does not begin with one.
double ParseLeadingDouble(const wxString& text);
