// Helpers of the control tests.
#include "gui_helpers.h"
#include "screen_image.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>

// Builds a parentless, resizable dialog at (20, 20) and sizes its client area rather than its
// frame. It then shows and raises the dialog and pumps until it is on screen, plus 100 ms so
// captures taken next find it drawn.
TestDialog::TestDialog(const wxSize& clientSize) {
    m_dialog = new wxDialog(nullptr, wxID_ANY, "Controls", wxPoint(20, 20), wxDefaultSize,
                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    m_dialog->SetClientSize(clientSize);
    m_dialog->Show();
    m_dialog->Raise();
    PumpUntil([this] { return m_dialog->IsShownOnScreen(); });
    PumpFor(100);
}

// wx defers Destroy on a top-level window, so the short pump lets the pending deletion run before
// the next test.
TestDialog::~TestDialog() {
    m_dialog->Destroy();
    PumpFor(20);
}

wxBitmap CaptureWindow(wxWindow* window) {
    window->Update();
    PumpFor(20);
    return wxBitmap(ScreenImage(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize())));
}

wxColour PixelAt(const wxBitmap& capture, const wxPoint& point) {
    wxImage image = capture.ConvertToImage();
    // A point outside the capture yields a default wxColour, which is not Ok, so NearColour is
    // false for it.
    if (!wxRect(image.GetSize()).Contains(point)) return wxColour();
    return wxColour(image.GetRed(point.x, point.y), image.GetGreen(point.x, point.y),
                    image.GetBlue(point.x, point.y));
}

bool NearColour(const wxColour& a, const wxColour& b, int tolerance) {
    return a.IsOk() && b.IsOk() && std::abs(a.Red() - b.Red()) <= tolerance &&
           std::abs(a.Green() - b.Green()) <= tolerance && std::abs(a.Blue() - b.Blue()) <= tolerance;
}

namespace {
// A wx assertion would open a dialog and stall the suite under the test display: it fails the test.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                  const wxString& msg) {
    ADD_FAILURE() << "wx assertion failed: " << cond.utf8_string() << " " << msg.utf8_string() << " in "
                  << func.utf8_string() << " at " << file.utf8_string() << ":" << line;
}
// A global object whose constructor installs the handler during static initialisation, before any
// test runs.
struct AssertHandlerInstaller {
    AssertHandlerInstaller() { wxSetAssertHandler(FailOnAssert); }
} g_assertHandlerInstaller;
} // namespace
