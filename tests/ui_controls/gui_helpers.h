// Helpers of the control tests: dispatching events, a shown test dialog, reading pixels off screen.
#pragma once

#include <functional>

#include "gui_pump.h"
#include <wx/bitmap.h>
#include <wx/dialog.h>


// A dialog shown modeless at a fixed place, destroyed at the end of the test.
class TestDialog {
  public:
    explicit TestDialog(const wxSize& clientSize = wxSize(640, 400));
    ~TestDialog();
    wxDialog* operator->() const { return m_dialog; }
    wxDialog* get() const { return m_dialog; }

  private:
    wxDialog* m_dialog;
};

// What `window` shows on screen, read back from the X server.
wxBitmap CaptureWindow(wxWindow* window);
// The colour at client point `point` of a capture.
wxColour PixelAt(const wxBitmap& capture, const wxPoint& point);
// True when the two colours differ by at most `tolerance` in every channel.
bool NearColour(const wxColour& a, const wxColour& b, int tolerance = 12);
