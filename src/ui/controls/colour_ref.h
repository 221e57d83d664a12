// A colour kept as one 32-bit number, 0x00BBGGRR (red in the low byte), and its conversions to
// and from wxColour.
#pragma once

#include <cstdint>
#include <wx/colour.h>

using COLORREF = std::uint32_t;

wxColour ColourFromRef(COLORREF ref);
COLORREF RefFromColour(const wxColour& colour);
