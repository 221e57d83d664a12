// Reading a clock clip's picture (see ClipOptions::clock) from what a window shows.
#pragma once

#include "test_media.h"

#include <wx/image.h>

// The time that a clock clip's picture shows in `image`: the picture is found inside the black
// borders the player scales it into, and the grey of each half is read as the clip's luma.
ClockTime ClockInImage(const wxImage& image);
