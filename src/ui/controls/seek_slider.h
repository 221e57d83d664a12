// The preview's seek slider: a slider whose thumb follows the playing position until the user takes it.
#pragma once

#include "slider_ctrl_ex.h"

#include <cstdint>

class CSeekSlider : public CSliderCtrlEx {
  public:
    CSeekSlider(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    ~CSeekSlider() override;

    // True while the preview's timer may move the thumb to the playing position. A press on the
    // slider clears it; the end of a seek made while a file plays or is paused sets it again.
    std::uint8_t m_bFollow = 1;

  private:
    // A press far from the thumb brings the thumb under the pointer first, so the slider's own
    // press handling drags it from there instead of stepping a page.
    void OnLButtonDown(wxMouseEvent& event);
};
