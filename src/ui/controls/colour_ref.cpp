// Colours as 0x00BBGGRR numbers.
#include "colour_ref.h"

wxColour ColourFromRef(COLORREF ref) {
    // Red sits in the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

COLORREF RefFromColour(const wxColour& colour) {
    return COLORREF(colour.Red()) | COLORREF(colour.Green()) << 8 | COLORREF(colour.Blue()) << 16;
}
