// A flat push button that shows a PNG image (another while the mouse is over it), its text below or
// beside the image, and a tooltip, painted in the current look.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class CImageButton : public wxControl {
  public:
    // The border styles of the button: always 3-D, flat (a border only under the mouse or pressed),
    // semi-flat (a thin border always) and no borders (the image and text only, highlighted).
    enum FlatStyle {
        BUTTONSTYLE_3D = 0,
        BUTTONSTYLE_FLAT = 1,
        BUTTONSTYLE_SEMIFLAT = 2,
        BUTTONSTYLE_NOBORDERS = 3
    };

    CImageButton(wxWindow* parent, wxWindowID id, const wxString& label = wxString(),
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CImageButton() override;

    // The image pair from the embedded PNGs; false (and no image) when an id is unknown.
    bool SetImage(int normalPngId, int hotPngId);
    void SetImage(const wxBitmap& normal, const wxBitmap& hot);
    const wxBitmap& GetImage() const { return m_bmpNormal; }
    const wxBitmap& GetHotImage() const { return m_bmpHot; }

    void SetFlatStyle(FlatStyle style);
    FlatStyle GetFlatStyle() const { return m_nFlatStyle; }

    // Image above the text (true) or to its left (false, the default).
    void SetImageOnTop(bool onTop);
    bool IsImageOnTop() const { return m_bTopImage; }

    // The tooltip; an empty text removes it.
    void SetTooltip(const wxString& text);

    void SetLabel(const wxString& label) override;
    bool Enable(bool enable = true) override;

    // True while the mouse is over the button (the hot image shows).
    bool IsHighlighted() const { return m_bHot; }
    bool IsPressed() const { return m_bPressed && m_bHot; }

    // Sends the click as a press would: wxEVT_BUTTON with the button's id.
    void Click();

    // Lights the button exactly while the pointer is over it, and never while it is not
    // `reachable` (shadowed by a modal window, insensitive); a press in progress ends then.
    void FollowPointer(bool reachable);

  protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return IsEnabled(); }

  private:
    bool IsPointerOver() const;
    void OnPaint(wxPaintEvent& event);
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    wxBitmap m_bmpNormal, m_bmpHot, m_bmpDisabled;
    FlatStyle m_nFlatStyle = BUTTONSTYLE_FLAT;
    bool m_bTopImage = false;
    bool m_bHot = false;
    bool m_bPressed = false;
};
