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
    const wxRect channel = GetChannelRect();
    const int left = channel.GetLeft(), right = channel.GetRight();
    const int span = GetRangeMax() - GetRangeMin();
    if (right > left) {
        const int target = static_cast<int>(double(event.GetX() - left) / double(right - left) * span);
        // Within one percent of the range the slider's own handling takes the press as it is.
        if (std::abs(target - GetPos()) > span / 100.0) SetPos(target);
    }
    event.Skip();
}
