// Cutting a double toward zero to an int without undefined conversions.
#pragma once

#include <climits>
#include <cmath>

// x cut toward zero; values out of range are held at the int limits and NaN gives 0, so a
// garbled number from a report or a size text cannot cause an undefined conversion.
inline int TruncToInt(double x) {
    if (std::isnan(x)) return 0;
    if (x >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (x <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(x);
}
