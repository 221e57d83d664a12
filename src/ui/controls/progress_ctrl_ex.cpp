// A smooth progress bar painted in the current look.
#include "progress_ctrl_ex.h"

#include <algorithm>
#include <wx/dcbuffer.h>

#include "visual_manager.h"

// OnPaint fills the whole client area itself, which wxBG_STYLE_PAINT requires for
// wxAutoBufferedPaintDC.
CProgressCtrlEx::CProgressCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CProgressCtrlEx::OnPaint, this);
}

CProgressCtrlEx::~CProgressCtrlEx() = default;

void CProgressCtrlEx::SetRange(int lower, int upper) {
    // Reversed bounds are swapped, so SetRange(100, 0) gives 0..100; the position is then pulled
    // into the new range.
    if (upper < lower) std::swap(lower, upper);
    m_nLower = lower;
    m_nUpper = upper;
    m_nPos = std::clamp(m_nPos, m_nLower, m_nUpper);
    Refresh();
}

int CProgressCtrlEx::SetPos(int pos) {
    const int old = m_nPos;
    m_nPos = std::clamp(pos, m_nLower, m_nUpper);
    // Only a real change repaints, and Update paints at once instead of waiting for a later paint.
    if (m_nPos != old) {
        Refresh();
        Update();
    }
    return old;
}

wxSize CProgressCtrlEx::DoGetBestSize() const {
    return FromDIP(wxSize(100, 15));
}

void CProgressCtrlEx::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    const wxRect client = GetClientRect();
    dc.SetPen(wxPen(palette.progressBorder));
    dc.SetBrush(wxBrush(palette.progressBack));
    dc.DrawRectangle(client);
    wxRect inner = client.Deflate(2, 2);
    const int span = m_nUpper - m_nLower;
    // With a range of one value, or an inner area collapsed on a tiny control, only the frame and
    // background are drawn.
    if (span <= 0 || inner.IsEmpty()) return;
    // The filled width is in proportion to the progress, multiplied in 64 bits before dividing: an
    // inner width of 96 at position 25 of 0..100 gives 96*25/100 = 24 pixels.
    const int filled = static_cast<int>(static_cast<long long>(inner.width) * (m_nPos - m_nLower) / span);
    if (filled <= 0) return;
    inner.width = filled;
    DrawVerticalGradient(dc, inner, palette.progressBarTop, palette.progressBarBottom);
}
