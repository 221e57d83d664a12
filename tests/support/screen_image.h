// Reading what the test display shows.
#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

// What the screen shows in `rect` (screen coordinates), read straight from the X server: what a
// user sees, child windows included, also where another program (the player) drew without the
// toolkit knowing. Black where the rectangle leaves the screen.
wxImage ScreenImage(const wxRect& rect);
