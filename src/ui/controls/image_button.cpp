// A flat push button with a PNG image pair, painted in the current look.
#include "image_button.h"

#include <gtk/gtk.h>
#include <wx/dcbuffer.h>
#include <wx/image.h>
#include <wx/tooltip.h>

#include "images.h"
#include "visual_manager.h"

namespace {
// It is used as the inset of the content from the edge, the gap between image and text, and twice
// over (plus 2) in the best size.
constexpr int kPadding = 4; // between the border, the image and the text

// A modal window's grab shadows the button (was_grabbed false) and its end lifts the shadow. The
// pointer's crossings in and out of the grab carry a grab mode, and wx passes only ordinary
// crossings on as enter and leave events.
void OnGrabNotify(GtkWidget*, gboolean wasGrabbed, gpointer button) {
    // The gboolean is turned into a bool: a grab that takes the button away unlights it and ends
    // any press, and the grab's end lights it again only if the pointer is really over it.
    static_cast<CImageButton*>(button)->FollowPointer(wasGrabbed != FALSE);
}

// The button, or the window around it (a busy window), turned insensitive or sensitive again: an
// insensitive widget gets no crossing events, so the pointer may have gone meanwhile.
void OnStateFlagsChanged(GtkWidget* widget, GtkStateFlags previous, gpointer button) {
    // The earlier sensitivity is read from the previous flags and the current one from the widget,
    // so only a real change calls FollowPointer and other flag changes such as focus or hover are
    // ignored.
    const bool was = (previous & GTK_STATE_FLAG_INSENSITIVE) == 0;
    const bool now = gtk_widget_is_sensitive(widget) != FALSE;
    if (was != now) static_cast<CImageButton*>(button)->FollowPointer(now);
}
} // namespace

// wxWANTS_CHARS keeps Tab, Enter and Space coming to OnKeyDown. Double-clicks are bound to
// OnLeftDown, so the second press of a quick pair still presses. Both GTK signals carry this
// object as their data, and the destructor disconnects them.
CImageButton::CImageButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                           const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
    // The paint handler clears and fills every pixel itself through a buffered DC, so wx must not
    // erase the background first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::SetLabel(label);
    Bind(wxEVT_PAINT, &CImageButton::OnPaint, this);
    Bind(wxEVT_ENTER_WINDOW, &CImageButton::OnEnter, this);
    Bind(wxEVT_LEAVE_WINDOW, &CImageButton::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CImageButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CImageButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CImageButton::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CImageButton::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CImageButton::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CImageButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CImageButton::OnFocus, this);
    if (GtkWidget* widget = static_cast<GtkWidget*>(GetHandle())) {
        g_signal_connect(widget, "grab-notify", G_CALLBACK(OnGrabNotify), this);
        g_signal_connect(widget, "state-flags-changed", G_CALLBACK(OnStateFlagsChanged), this);
    }
}

// The GTK signals are disconnected first, so a grab or state change during teardown cannot call
// back into a half-destroyed button. Any held mouse capture is then let go.
CImageButton::~CImageButton() {
    if (GtkWidget* widget = static_cast<GtkWidget*>(GetHandle())) {
        g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnGrabNotify), this);
        g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(OnStateFlagsChanged), this);
    }
    if (HasCapture()) ReleaseMouse();
}

// If either id yields no bitmap, both images are cleared together, so the button shows no image
// rather than half a pair.
bool CImageButton::SetImage(int normalPngId, int hotPngId) {
    wxBitmap normal = LoadPngResource(normalPngId);
    wxBitmap hot = LoadPngResource(hotPngId);
    if (!normal.IsOk() || !hot.IsOk()) {
        SetImage(wxBitmap(), wxBitmap());
        return false;
    }
    SetImage(normal, hot);
    return true;
}

void CImageButton::SetImage(const wxBitmap& normal, const wxBitmap& hot) {
    m_bmpNormal = normal;
    // A missing hot image falls back to the normal one, so hovering then changes only the
    // highlight and border.
    m_bmpHot = hot.IsOk() ? hot : normal;
    // There is no disabled image of its own: the normal one without its colours, lightened.
    m_bmpDisabled = normal.IsOk() ? wxBitmap(normal.ConvertToImage().ConvertToGreyscale().ConvertToDisabled())
                                  : wxBitmap();
    // The image size feeds DoGetBestSize, so the cached best size is dropped before the repaint.
    InvalidateBestSize();
    Refresh();
}

void CImageButton::SetFlatStyle(FlatStyle style) {
    m_nFlatStyle = style;
    Refresh();
}

void CImageButton::SetImageOnTop(bool onTop) {
    m_bTopImage = onTop;
    InvalidateBestSize();
    Refresh();
}

void CImageButton::SetTooltip(const wxString& text) {
    if (text.empty())
        UnsetToolTip();
    else
        SetToolTip(text);
}

void CImageButton::SetLabel(const wxString& label) {
    // An unchanged label returns at once, with no new layout or repaint.
    if (label == GetLabel()) return;
    wxControl::SetLabel(label);
    InvalidateBestSize();
    Refresh();
}

// wxControl::Enable returns false when the state does not change, and nothing more is done then.
// Disabling clears hot and pressed and lets go of the capture, so a button enabled again does not
// come back lit or half-pressed.
bool CImageButton::Enable(bool enable) {
    if (!wxControl::Enable(enable)) return false;
    if (!enable) {
        m_bHot = m_bPressed = false;
        if (HasCapture()) ReleaseMouse();
    }
    Refresh();
    return true;
}

void CImageButton::FollowPointer(bool reachable) {
    // For example, reachable true on an enabled button with the pointer over it lights it.
    // Reachable false always unlights it, whatever the pointer does.
    const bool hot = reachable && IsEnabled() && IsPointerOver();
    if (!reachable) {
        m_bPressed = false;
        if (HasCapture()) ReleaseMouse();
    }
    if (hot == m_bHot) return;
    m_bHot = hot;
    Refresh();
}

// Both tests must pass: the GDK window under the pointer has to share the button's toplevel, which
// rules out another window lying on top, and the pointer has to be inside the button's screen
// rectangle.
bool CImageButton::IsPointerOver() const {
    GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
    GdkWindow* own = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!own || !IsShownOnScreen()) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(own));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return false;
    // The window under the pointer is one of ours only where no other window covers the button.
    int x = 0, y = 0;
    GdkWindow* under = gdk_device_get_window_at_position(pointer, &x, &y);
    if (!under || gdk_window_get_toplevel(under) != gdk_window_get_toplevel(own)) return false;
    return GetScreenRect().Contains(wxGetMousePosition());
}

// A disabled button sends nothing. The event goes to the button's own handlers first and, being a
// command event, then travels up to its parents.
void CImageButton::Click() {
    if (!IsEnabled()) return;
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

// For a 16x16 image beside text measuring 40x13: 16+40+4 = 60 by max(16,13) = 16, plus 10 each
// way, gives 70x26. With the image on top it is max(16,40) = 40 by 16+13+4 = 33, so 50x43.
wxSize CImageButton::DoGetBestSize() const {
    wxSize image = m_bmpNormal.IsOk() ? m_bmpNormal.GetSize() : wxSize(0, 0);
    wxSize text(0, 0);
    // The "&" that marks the mnemonic is not drawn, so it is left out of the measured width.
    const wxString label = wxControl::RemoveMnemonics(GetLabel());
    if (!label.empty()) {
        // wxClientDC needs a non-const window, even though measuring changes nothing.
        wxClientDC dc(const_cast<CImageButton*>(this));
        dc.SetFont(GetFont());
        text = dc.GetMultiLineTextExtent(label);
    }
    wxSize best;
    if (m_bTopImage)
        best = wxSize(std::max(image.x, text.x), image.y + text.y + (text.y ? kPadding : 0));
    else
        best = wxSize(image.x + text.x + (text.x && image.x ? kPadding : 0), std::max(image.y, text.y));
    return best + wxSize(2 * kPadding + 2, 2 * kPadding + 2);
}

// The button is painted in layers, each over the last: background, highlight, border, image and
// text, then the focus rectangle.
void CImageButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    const wxRect client = GetClientRect();
    dc.SetBackground(wxBrush(m_nFlatStyle == BUTTONSTYLE_3D ? palette.buttonFace : palette.face));
    dc.Clear();

    const bool enabled = IsEnabled();
    const bool hot = enabled && m_bHot;
    // The pressed look needs the pointer over the button, so dragging out of a held press shows it
    // raised until the pointer comes back.
    const bool pressed = hot && m_bPressed;
    // The highlight: under the mouse, and while pressed.
    if (hot) {
        wxRect face = client;
        if (pressed)
            DrawVerticalGradient(dc, face, palette.buttonPressedTop, palette.buttonPressedBottom);
        else
            DrawVerticalGradient(dc, face, palette.buttonHotTop, palette.buttonHotBottom);
    }
    // The border: always for 3-D and semi-flat, under the mouse for flat, never for no-borders.
    const bool border = m_nFlatStyle == BUTTONSTYLE_3D || m_nFlatStyle == BUTTONSTYLE_SEMIFLAT ||
                        (m_nFlatStyle == BUTTONSTYLE_FLAT && hot);
    if (border) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        // A 3-D button at rest is a raised bevel, light on its top and left and dark on its right
        // and bottom. Once hot, it takes the flat hot or pressed border instead.
        if (m_nFlatStyle == BUTTONSTYLE_3D && !hot) {
            const wxColour light = palette.buttonFace.ChangeLightness(140);
            const wxColour dark = palette.buttonFace.ChangeLightness(60);
            dc.SetPen(wxPen(light));
            dc.DrawLine(client.GetLeft(), client.GetBottom(), client.GetLeft(), client.GetTop());
            dc.DrawLine(client.GetLeft(), client.GetTop(), client.GetRight(), client.GetTop());
            dc.SetPen(wxPen(dark));
            dc.DrawLine(client.GetRight(), client.GetTop(), client.GetRight(), client.GetBottom());
            // DrawLine leaves out its end point, so the line runs to one pixel past the left edge
            // to reach the bottom-left corner.
            dc.DrawLine(client.GetRight(), client.GetBottom(), client.GetLeft() - 1, client.GetBottom());
        } else {
            dc.SetPen(wxPen(pressed ? palette.buttonPressedBorder
                            : hot   ? palette.buttonHotBorder
                                    : palette.menuBarBorder));
            dc.DrawRectangle(client);
        }
    } else if (hot && m_nFlatStyle == BUTTONSTYLE_NOBORDERS) {
        // No border at all: the highlight alone marks the button.
    }

    // A disabled button shows the greyed image even while the pointer is over it, since hot
    // already requires enabled.
    const wxBitmap& image = !enabled ? m_bmpDisabled : hot ? m_bmpHot : m_bmpNormal;
    // A "&" marks the mnemonic letter, drawn underlined.
    wxString shown;
    // FindAccelIndex strips the "&" into `shown` and gives the position of the mnemonic letter, or
    // -1 if there is none; DrawLabel underlines the letter at that position.
    const int accel = wxControl::FindAccelIndex(GetLabel(), &shown);
    wxRect content = client.Deflate(kPadding, kPadding);
    // While pressed, the content moves one pixel down and right, so it looks pushed in.
    if (pressed) content.Offset(1, 1);
    dc.SetFont(GetFont());
    dc.SetTextForeground(enabled ? palette.buttonText : palette.disabledText);
    const wxSize imageSize = image.IsOk() ? image.GetSize() : wxSize(0, 0);
    if (shown.empty()) {
        if (image.IsOk())
            dc.DrawBitmap(image, content.x + (content.width - imageSize.x) / 2,
                          content.y + (content.height - imageSize.y) / 2, true);
    } else if (m_bTopImage) {
        const wxSize text = dc.GetMultiLineTextExtent(shown);
        const int total = imageSize.y + (image.IsOk() ? kPadding : 0) + text.y;
        // For example, a 50 pixel high content area holding a 16 pixel image and 13 pixel text has
        // a total of 16+4+13 = 33, so the image starts (50-33)/2 = 8 pixels down.
        int y = content.y + (content.height - total) / 2;
        if (image.IsOk()) {
            dc.DrawBitmap(image, content.x + (content.width - imageSize.x) / 2, y, true);
            y += imageSize.y + kPadding;
        }
        dc.DrawLabel(shown, wxRect(content.x, y, content.width, text.y),
                     wxALIGN_CENTER_HORIZONTAL | wxALIGN_TOP, accel);
    } else {
        const wxSize text = dc.GetMultiLineTextExtent(shown);
        const int total = imageSize.x + (image.IsOk() ? kPadding : 0) + text.x;
        // The image and text are centred as one block; the text then gets the whole width from its
        // start to the content's right edge.
        int x = content.x + (content.width - total) / 2;
        if (image.IsOk()) {
            dc.DrawBitmap(image, x, content.y + (content.height - imageSize.y) / 2, true);
            x += imageSize.x + kPadding;
        }
        dc.DrawLabel(shown, wxRect(x, content.y, content.GetRight() - x + 1, content.height),
                     wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
    }
    // The dotted focus rectangle sits 2 pixels inside the edge, inside the border.
    if (HasFocus()) {
        dc.SetPen(wxPen(palette.focusRect, 1, wxPENSTYLE_DOT));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(client.Deflate(2, 2));
    }
}

void CImageButton::OnEnter(wxMouseEvent& event) {
    // GTK replays an entry when a window turns sensitive again, also with the pointer long gone.
    m_bHot = IsPointerOver();
    Refresh();
    event.Skip();
}

void CImageButton::OnLeave(wxMouseEvent& event) {
    // While the button holds the mouse, leaving only un-presses it until the mouse comes back.
    m_bHot = false;
    Refresh();
    event.Skip();
}

void CImageButton::OnLeftDown(wxMouseEvent& event) {
    if (!IsEnabled()) return;
    m_bPressed = true;
    m_bHot = true;
    // With the capture held, the release reaches OnLeftUp even when the pointer is outside the
    // button.
    if (!HasCapture()) CaptureMouse();
    Refresh();
    event.Skip();
}

// A click needs both a press that began here and a release inside the button. A release without a
// press, or outside, only unlights it. The event is not skipped.
void CImageButton::OnLeftUp(wxMouseEvent& event) {
    const bool wasPressed = m_bPressed;
    m_bPressed = false;
    if (HasCapture()) ReleaseMouse();
    const bool inside = GetClientRect().Contains(event.GetPosition());
    m_bHot = inside;
    Refresh();
    if (wasPressed && inside) Click();
}

// Losing the capture cancels the press without a click.
void CImageButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_bPressed = false;
    m_bHot = false;
    Refresh();
}

void CImageButton::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Click();
        return;
    case WXK_TAB:
        // Because wxWANTS_CHARS keeps Tab in this control, focus is moved on by hand, backwards
        // with Shift. Every other key is passed on.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    default:
        event.Skip();
    }
}

void CImageButton::OnFocus(wxFocusEvent& event) {
    // The repaint adds or removes the focus rectangle.
    Refresh();
    event.Skip();
}
