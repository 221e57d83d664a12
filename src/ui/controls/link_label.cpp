// The link label: a self-drawn label that opens its address in the desktop's browser.
#include "link_label.h"

#include "visual_manager.h"
#include "web_address.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/utils.h>

// Only the alignment bits of `style` are kept. The label is set before SetTarget so an empty
// target can take it. Both fonts are set before FitToText, which measures in the underlined one.
// The timer is owned by this control and bound by its id.
CLinkLabel::CLinkLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                       const wxSize& size, long style)
    : wxControl(parent, id, pos, size, (style & wxALIGN_MASK) | wxBORDER_NONE),
      m_hoverTimer(this, m_nHoverTimer) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxControl::SetLabel(label);
    m_fontPlain = GetFont();
    m_fontHot = m_fontPlain.Underlined();
    SetTarget(wxString());
    FitToText();
    LoadHandCursor();
    Bind(wxEVT_PAINT, &CLinkLabel::OnPaint, this);
    Bind(wxEVT_MOTION, &CLinkLabel::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CLinkLabel::OnLeftUp, this);
    Bind(wxEVT_TIMER, &CLinkLabel::OnHoverTimer, this, m_nHoverTimer);
}

CLinkLabel::~CLinkLabel() {
    m_hoverTimer.Stop();
}

// Label "Home" with an empty target makes the target "Home"; an empty label with target "x" makes
// the label "x". If both are empty, both stay empty.
void CLinkLabel::SetTarget(const wxString& target) {
    m_strTarget = target;
    if (m_strTarget.empty()) m_strTarget = GetLabel();
    if (GetLabel().empty()) wxControl::SetLabel(m_strTarget);
    SetToolTip(m_strTarget);
}

// The font is applied again only when the mode changes.
void CLinkLabel::SetUnderlineMode(int mode) {
    if (mode != m_nUnderlineMode) {
        m_nUnderlineMode = mode;
        ApplyFont();
    }
    m_nUnderlineMode = mode;
}

void CLinkLabel::ApplyFont() {
    // Mode 1 always underlines, and mode -1 underlines only while hot. Any other value, 0
    // included, never does.
    const bool underlined = m_nUnderlineMode == 1 || (m_nUnderlineMode == -1 && m_bHot);
    SetFont(underlined ? m_fontHot : m_fontPlain);
    Refresh();
}

void CLinkLabel::LoadHandCursor() {
    if (m_bHandCursor) return;
    SetCursor(wxCursor(wxCURSOR_HAND));
    m_bHandCursor = true;
}

// Measuring in the underlined font keeps the size the same when the underline comes and goes on
// hover.
wxSize CLinkLabel::DoGetBestSize() const {
    wxClientDC dc(const_cast<CLinkLabel*>(this));
    dc.SetFont(m_fontHot.IsOk() ? m_fontHot : GetFont());
    return dc.GetMultiLineTextExtent(GetLabel());
}

// A right-aligned window at x 10, width 100, whose text needs 60 moves to x = 10+99+1-60 = 50, so
// its right edge stays at 109. The border added is the window size less the client size.
void CLinkLabel::FitToText() {
    if (!m_bAutoSize) return;
    const wxRect window = GetRect();
    const wxSize border = GetSize() - GetClientSize();
    const wxSize text = DoGetBestSize();
    const int width = text.x + border.x;
    const int height = text.y + border.y;
    wxRect fitted = window;
    // A label centred vertically keeps its middle, others their top.
    if (HasFlag(wxALIGN_CENTRE_VERTICAL)) {
        const int half = (window.height - height) / 2;
        fitted.y = window.y + half;
    }
    fitted.height = height;
    if (HasFlag(wxALIGN_CENTRE_HORIZONTAL)) {
        const int half = (window.width - width) / 2;
        fitted.x = window.x + half;
    } else if (HasFlag(wxALIGN_RIGHT)) {
        fitted.x = window.GetRight() + 1 - width;
    }
    fitted.width = width;
    SetSize(fitted);
}

wxColour CLinkLabel::CurrentTextColour() const {
    // The hot colour wins over the visited one.
    if (m_bHot) return ColourFromRef(m_crHot);
    return ColourFromRef(m_bVisited ? m_crVisited : m_crNormal);
}

void CLinkLabel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(CVisualManager::Get().Palette().face));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(CurrentTextColour());
    int align = wxALIGN_TOP;
    if (HasFlag(wxALIGN_CENTRE_HORIZONTAL))
        align |= wxALIGN_CENTRE_HORIZONTAL;
    else if (HasFlag(wxALIGN_RIGHT))
        align |= wxALIGN_RIGHT;
    dc.DrawLabel(GetLabel(), GetClientRect(), align);
}

// The first motion lights the label and starts polling every 100 ms. Later motions change nothing
// until the timer finds the pointer gone.
void CLinkLabel::OnMouseMove(wxMouseEvent& event) {
    if (!m_bHot) {
        m_bHot = true;
        ApplyFont();
        m_hoverTimer.Start(100);
    }
    event.Skip();
}

void CLinkLabel::OnHoverTimer(wxTimerEvent&) {
    // Leaving the window is noticed by polling: a leave event does not come when the pointer
    // jumps straight into another window or off the dialog.
    if (GetScreenRect().Contains(wxGetMousePosition())) return;
    m_bHot = false;
    m_hoverTimer.Stop();
    ApplyFont();
}

void CLinkLabel::OnLeftUp(wxMouseEvent& event) {
    // The event is skipped first, so other handlers still see the release. The click needs the
    // release to fall inside the client area.
    event.Skip();
    if (GetClientRect().Contains(event.GetPosition())) OnClicked();
}

void CLinkLabel::OnClicked() {
    m_bHot = false;
    m_hoverTimer.Stop();
    ApplyFont();
    // The label counts as visited only when the address opened. The show command is not used by
    // OpenUrl.
    m_bVisited = OpenUrl(m_strTarget, 5 /* SW_SHOW */) > 32;
    Refresh();
}

// Results of 33 and 2 keep the shell's rule, so callers that test for more than 32 still work.
int CLinkLabel::OpenUrl(const wxString& url, int /*showCommand*/) {
    // The shell's "file not found" when the address is refused or no handler could be started.
    return OpenWebAddress(url) ? 33 : 2;
}
