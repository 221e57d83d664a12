// A horizontal slider painted in the current look, with a trackbar's mouse and keyboard behaviour.
#include "slider_ctrl_ex.h"

#include <algorithm>
#include <wx/dcbuffer.h>

#include "visual_manager.h"

// Defines the event type declared in the header; EndCapture sends it after any press that captured
// the mouse.
wxDEFINE_EVENT(EVT_SLIDER_RELEASED_CAPTURE, wxCommandEvent);

namespace {
constexpr int kThumbWidth = 10;
constexpr int kThumbHeight = 18;
constexpr int kChannelHeight = 4;
} // namespace

CSliderCtrlEx::CSliderCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSliderCtrlEx::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CSliderCtrlEx::OnLeftDown, this);
    // A double click steps like a second single click, so quick repeated clicks on the channel
    // keep paging.
    Bind(wxEVT_LEFT_DCLICK, &CSliderCtrlEx::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CSliderCtrlEx::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CSliderCtrlEx::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CSliderCtrlEx::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CSliderCtrlEx::OnKeyDown, this);
    Bind(wxEVT_ENTER_WINDOW, &CSliderCtrlEx::OnEnterLeave, this);
    Bind(wxEVT_LEAVE_WINDOW, &CSliderCtrlEx::OnEnterLeave, this);
    Bind(wxEVT_SET_FOCUS, &CSliderCtrlEx::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CSliderCtrlEx::OnFocus, this);
    // The thumb's place depends on the width, so any resize repaints; Skip lets the base handling
    // run.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

CSliderCtrlEx::~CSliderCtrlEx() {
    if (HasCapture()) ReleaseMouse();
}

void CSliderCtrlEx::SetRange(int minimum, int maximum, bool redraw) {
    if (maximum < minimum) std::swap(minimum, maximum);
    m_nMin = minimum;
    m_nMax = maximum;
    m_nPos = std::clamp(m_nPos, m_nMin, m_nMax);
    if (redraw) Refresh();
}

void CSliderCtrlEx::SetPos(int pos) {
    pos = std::clamp(pos, m_nMin, m_nMax);
    if (pos == m_nPos) return;
    m_nPos = pos;
    Refresh();
}

int CSliderCtrlEx::GetPageSize() const {
    if (m_nPage > 0) return m_nPage;
    // Without a set page size, a fifth of the range is used: 0..100 gives 20, and 0..3 gives 1
    // rather than 0.
    return std::max(1, (m_nMax - m_nMin) / 5);
}

wxRect CSliderCtrlEx::GetChannelRect() const {
    const wxSize client = GetClientSize();
    const int left = kThumbWidth / 2 + 2;
    // Half a thumb plus a margin is kept at each end: a 100-pixel client gives left 7 and right
    // 92, a width of 86; std::max keeps the width at least 1.
    const int right = std::max(left, client.x - kThumbWidth / 2 - 3);
    return wxRect(left, (client.y - kChannelHeight) / 2, right - left + 1, kChannelHeight);
}

wxRect CSliderCtrlEx::GetThumbRect() const {
    const wxRect channel = GetChannelRect();
    const int span = m_nMax - m_nMin;
    // The centre moves over width-1 pixels: position 50 of 0..100 in an 86-wide channel gives 7 +
    // 85*50/100 = 49; an empty range keeps it at the left end.
    const int centre =
        channel.x +
        (span > 0 ? static_cast<int>(static_cast<long long>(channel.width - 1) * (m_nPos - m_nMin) / span)
                  : 0);
    // The thumb is 18 pixels high when the client allows, shrinking on a short control but never
    // below 6.
    const int height = std::min(kThumbHeight, std::max(6, GetClientSize().y - 2));
    return wxRect(centre - kThumbWidth / 2, (GetClientSize().y - height) / 2, kThumbWidth, height);
}

int CSliderCtrlEx::PosFromX(int x) const {
    const wxRect channel = GetChannelRect();
    if (channel.width <= 1) return m_nMin;
    // This is the inverse of GetThumbRect's mapping, rounded to the nearest step; points beyond
    // the ends give the minimum or the maximum.
    const double fraction = std::clamp(double(x - channel.x) / (channel.width - 1), 0.0, 1.0);
    return m_nMin + static_cast<int>(fraction * (m_nMax - m_nMin) + 0.5);
}

wxSize CSliderCtrlEx::DoGetBestSize() const {
    return FromDIP(wxSize(100, kThumbHeight + 4));
}

void CSliderCtrlEx::MoveByUser(int pos, wxEventType scrollType) {
    pos = std::clamp(pos, m_nMin, m_nMax);
    const bool moved = pos != m_nPos;
    if (moved) {
        m_nPos = pos;
        Refresh();
        Update();
    }
    // The scroll event goes out even when the position did not change, so Home at the minimum
    // still reports wxEVT_SCROLL_TOP; wxEVT_SLIDER below only follows a real change.
    wxScrollEvent scroll(scrollType, GetId(), m_nPos, wxHORIZONTAL);
    scroll.SetEventObject(this);
    ProcessWindowEvent(scroll);
    if (moved) {
        wxCommandEvent changed(wxEVT_SLIDER, GetId());
        changed.SetInt(m_nPos);
        changed.SetEventObject(this);
        ProcessWindowEvent(changed);
    }
}

void CSliderCtrlEx::OnLeftDown(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    SetFocus();
    // Capture is taken for channel clicks too, so the release is seen and reported even if the
    // pointer leaves the control.
    if (!HasCapture()) CaptureMouse();
    m_bCaptured = true;
    const wxRect thumb = GetThumbRect();
    if (thumb.Contains(event.GetPosition())) {
        m_bDragging = true;
        // This is the offset between the press and the thumb centre, so a drag keeps the grabbed
        // point of the thumb under the pointer instead of jumping its centre there.
        m_nDragOffset = event.GetX() - (thumb.x + thumb.width / 2);
        Refresh();
        return;
    }
    // A click beside the thumb moves it one page toward the point.
    const int target = PosFromX(event.GetX());
    // The thumb moves at most one page and never past the point: at 50 with a page of 20, a click
    // mapping to 90 gives 70, and one mapping to 45 gives 45.
    if (target > m_nPos)
        MoveByUser(std::min(target, m_nPos + GetPageSize()), wxEVT_SCROLL_PAGEDOWN);
    else if (target < m_nPos)
        MoveByUser(std::max(target, m_nPos - GetPageSize()), wxEVT_SCROLL_PAGEUP);
}

void CSliderCtrlEx::OnMotion(wxMouseEvent& event) {
    if (m_bDragging && event.LeftIsDown())
        MoveByUser(PosFromX(event.GetX() - m_nDragOffset), wxEVT_SCROLL_THUMBTRACK);
    event.Skip();
}

void CSliderCtrlEx::EndCapture() {
    // The flags are cleared before the events go out, so their handlers see IsDragging() false.
    const bool wasDragging = m_bDragging;
    const bool wasCaptured = m_bCaptured;
    m_bDragging = false;
    m_bCaptured = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    // The thumb release is sent only after a drag; the released-capture event is sent after any
    // press.
    if (wasDragging) {
        wxScrollEvent release(wxEVT_SCROLL_THUMBRELEASE, GetId(), m_nPos, wxHORIZONTAL);
        release.SetEventObject(this);
        ProcessWindowEvent(release);
    }
    if (wasCaptured) {
        wxCommandEvent released(EVT_SLIDER_RELEASED_CAPTURE, GetId());
        released.SetInt(m_nPos);
        released.SetEventObject(this);
        ProcessWindowEvent(released);
    }
}

void CSliderCtrlEx::OnLeftUp(wxMouseEvent&) {
    EndCapture();
}

void CSliderCtrlEx::OnCaptureLost(wxMouseCaptureLostEvent&) {
    // The capture is already gone, so nothing is released and no release events are sent.
    m_bDragging = false;
    m_bCaptured = false;
    Refresh();
}

void CSliderCtrlEx::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    // As on a trackbar, Up moves toward the minimum and Down toward the maximum.
    case WXK_UP:
        MoveByUser(m_nPos - 1, wxEVT_SCROLL_LINEUP);
        break;
    case WXK_RIGHT:
    case WXK_DOWN:
        MoveByUser(m_nPos + 1, wxEVT_SCROLL_LINEDOWN);
        break;
    case WXK_PAGEUP:
        MoveByUser(m_nPos - GetPageSize(), wxEVT_SCROLL_PAGEUP);
        break;
    case WXK_PAGEDOWN:
        MoveByUser(m_nPos + GetPageSize(), wxEVT_SCROLL_PAGEDOWN);
        break;
    case WXK_HOME:
        MoveByUser(m_nMin, wxEVT_SCROLL_TOP);
        break;
    case WXK_END:
        MoveByUser(m_nMax, wxEVT_SCROLL_BOTTOM);
        break;
    // wxWANTS_CHARS brings Tab here, so focus navigation is done by hand.
    case WXK_TAB:
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        break;
    default:
        event.Skip();
    }
}

void CSliderCtrlEx::OnEnterLeave(wxMouseEvent& event) {
    m_bHot = event.GetEventType() == wxEVT_ENTER_WINDOW;
    Refresh();
    event.Skip();
}

void CSliderCtrlEx::OnFocus(wxFocusEvent& event) {
    Refresh();
    event.Skip();
}

void CSliderCtrlEx::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    dc.SetBackground(wxBrush(palette.face));
    dc.Clear();
    const wxRect channel = GetChannelRect();
    dc.SetPen(wxPen(palette.sliderChannelBorder));
    dc.SetBrush(wxBrush(palette.sliderChannel));
    // The channel is widened by half a thumb on each side, so its ends reach under the thumb at
    // the minimum and maximum.
    dc.DrawRectangle(channel.Inflate(kThumbWidth / 2, 0));
    const wxRect thumb = GetThumbRect();
    const bool hot = IsEnabled() && (m_bHot || m_bDragging);
    DrawVerticalGradient(dc, thumb, hot ? palette.sliderThumbHot : palette.sliderThumbTop,
                         hot ? palette.sliderThumbHot : palette.sliderThumbBottom);
    dc.SetPen(wxPen(IsEnabled() ? palette.sliderThumbBorder : palette.disabledText));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(thumb);
    // A dotted frame around the whole control marks keyboard focus; OnFocus repaints so it appears
    // and goes away.
    if (HasFocus()) {
        dc.SetPen(wxPen(palette.focusRect, 1, wxPENSTYLE_DOT));
        dc.DrawRectangle(GetClientRect());
    }
}
