// A static text label painted in the current look.
#include "static_ex.h"

#include <wx/dcbuffer.h>

#include "visual_manager.h"

CStaticEx::CStaticEx(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                     const wxSize& size, long style)
    : wxControl(parent, id, pos, size, (style & wxALIGN_MASK) | wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The base SetLabel is called directly, which skips this class's repaint while the window is
    // still being built.
    wxControl::SetLabel(label);
    Bind(wxEVT_PAINT, &CStaticEx::OnPaint, this);
}

CStaticEx::~CStaticEx() = default;

void CStaticEx::SetLabel(const wxString& label) {
    // An unchanged label returns early, so repeated calls do not repaint.
    if (label == GetLabel()) return;
    wxControl::SetLabel(label);
    Refresh();
    Update();
}

wxSize CStaticEx::DoGetBestSize() const {
    wxClientDC dc(const_cast<CStaticEx*>(this));
    dc.SetFont(GetFont());
    wxSize size = dc.GetMultiLineTextExtent(GetLabel());
    // The best size is the text's extent over all its lines, plus 2 pixels each way.
    return size + wxSize(2, 2);
}

void CStaticEx::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    dc.SetBackground(wxBrush(palette.face));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? palette.text : palette.disabledText);
    // Text is always centred vertically; with neither horizontal flag it stays at the left.
    int align = wxALIGN_CENTER_VERTICAL;
    if (HasFlag(wxALIGN_CENTER_HORIZONTAL))
        align |= wxALIGN_CENTER_HORIZONTAL;
    else if (HasFlag(wxALIGN_RIGHT))
        align |= wxALIGN_RIGHT;
    dc.DrawLabel(GetLabel(), GetClientRect(), align);
}
