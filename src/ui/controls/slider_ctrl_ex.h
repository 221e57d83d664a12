// A horizontal slider painted in the current look, with a trackbar's behaviour: the thumb is dragged
// or moved by keys and by clicks on the channel, and the release of the mouse is reported.
#pragma once

#include <wx/control.h>
#include <wx/event.h>

// Sent (a wxCommandEvent with the slider's id) when the mouse button is released after a click or a
// drag on the slider, as a trackbar reports the release of its capture.
wxDECLARE_EVENT(EVT_SLIDER_RELEASED_CAPTURE, wxCommandEvent);

class CSliderCtrlEx : public wxControl {
  public:
    CSliderCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~CSliderCtrlEx() override;

    // The range, in whole steps; the position is kept inside it.
    void SetRange(int minimum, int maximum, bool redraw = true);
    int GetRangeMin() const { return m_nMin; }
    int GetRangeMax() const { return m_nMax; }

    // Moves the thumb (clamped to the range); no event is sent.
    void SetPos(int pos);
    int GetPos() const { return m_nPos; }

    // Step of the arrow keys (1) and of Page Up/Down and channel clicks (a fifth of the range at
    // least 1, unless set).
    void SetPageSize(int size) { m_nPage = size; }
    int GetPageSize() const;

    // The channel the thumb runs in, in client coordinates; its left and right ends are the thumb
    // centre's positions at the minimum and the maximum.
    wxRect GetChannelRect() const;
    // The thumb's rectangle at the current position.
    wxRect GetThumbRect() const;

    // True while the thumb is being dragged with the mouse.
    bool IsDragging() const { return m_bDragging; }

  protected:
    wxSize DoGetBestSize() const override;

    // The default handling of a left button press: on the thumb it starts dragging, elsewhere on the
    // channel it moves the thumb a page toward the point. A derived slider binds wxEVT_LEFT_DOWN
    // itself and calls event.Skip() to have this run after its own handling.
    void OnLeftDown(wxMouseEvent& event);

    // The position nearest the point `x` of the channel (client coordinates), as a drag maps it.
    int PosFromX(int x) const;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnEnterLeave(wxMouseEvent& event);
    void OnFocus(wxFocusEvent& event);
    // Moves to `pos` as the user did and sends wxEVT_SLIDER (and the scroll event `scrollType`).
    void MoveByUser(int pos, wxEventType scrollType);
    void EndCapture();

    int m_nMin = 0, m_nMax = 100, m_nPos = 0, m_nPage = 0;
    bool m_bDragging = false;
    bool m_bCaptured = false;
    bool m_bHot = false;
    int m_nDragOffset = 0;
};
