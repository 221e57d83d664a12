// The preview's seek slider.
#include "seek_slider.h"

#include <cstdlib>

CSeekSlider::CSeekSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : CSliderCtrlEx(parent, id, pos, size) {
    // Bound after the slider's own handler, so it runs first and skips on to it.
    Bind(wxEVT_LEFT_DOWN, &CSeekSlider::OnLButtonDown, this);
}

CSeekSlider::~CSeekSlider() = default;

void CSeekSlider::OnLButtonDown(wxMouseEvent& event) {
    m_bFollow = 0;
    // A press on the thumb is the start of a drag: the slider's own handling takes it as it lies.
    // Elsewhere the thumb first comes to the step nearest the pointer, the one a drag there would
    // give, so that it lies under the pointer as far as the steps allow.
    if (GetChannelRect().width > 1 && !GetThumbRect().Contains(event.GetPosition())) {
        const int target = PosFromX(event.GetX());
        // Within one percent of the range the slider's own handling takes the press as it is.
        if (std::abs(target - GetPos()) > (GetRangeMax() - GetRangeMin()) / 100.0) SetPos(target);
    }
    event.Skip();
}
