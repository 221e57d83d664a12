// The status bar: fixed panes and one stretching pane, painted in the current look.
#include "status_bar_ex.h"

#include <wx/dcbuffer.h>

#include "resource_strings.h"
#include "visual_manager.h"

namespace {
constexpr int kPaneGap = 2;    // between two panes
constexpr int kTextMargin = 3; // inside a pane's border
} // namespace

CStatusBarEx::CStatusBarEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CStatusBarEx::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Refresh();
        event.Skip();
    });
}

CStatusBarEx::~CStatusBarEx() = default;

bool CStatusBarEx::SetIndicators(const int* ids, int count) {
    // Every pane is replaced; a count of zero or less leaves the bar empty.
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        Pane pane;
        // Each indicator's own resource string sets the pane's starting width, measured in the
        // bar's current font.
        pane.width = PaneWidthFor(LoadResString(ids[i]));
        m_panes.push_back(pane);
    }
    Refresh();
    return true;
}

void CStatusBarEx::SetPaneStyle(int index, unsigned style) {
    if (index < 0 || index >= GetCount()) return;
    m_panes[index].style = style;
    Refresh();
}

unsigned CStatusBarEx::GetPaneStyle(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[index].style : 0;
}

void CStatusBarEx::FitPaneTo(int index, const wxString& sample) {
    if (index < 0 || index >= GetCount()) return;
    const int width = PaneWidthFor(sample);
    if (width <= m_panes[index].width) return;
    m_panes[index].width = width;
    Refresh();
}

int CStatusBarEx::PaneWidthFor(const wxString& text) const {
    wxClientDC dc(const_cast<CStatusBarEx*>(this));
    dc.SetFont(GetFont());
    return dc.GetTextExtent(text).x + 2 * kTextMargin;
}

int CStatusBarEx::GetPaneWidth(int index) const {
    // This is the width as laid out now, so a stretching pane reports its share of the free space,
    // not its stored width.
    return GetItemRect(index).width;
}

bool CStatusBarEx::SetPaneText(int index, const wxString& text, bool update) {
    if (index < 0 || index >= GetCount()) return false;
    if (m_panes[index].text == text) return true;
    m_panes[index].text = text;
    if (update) {
        // Only this pane's rectangle is repainted; with update false the text waits for the next
        // paint.
        RefreshRect(GetItemRect(index));
        Update();
    }
    return true;
}

wxString CStatusBarEx::GetPaneText(int index) const {
    return index >= 0 && index < GetCount() ? m_panes[index].text : wxString();
}

wxRect CStatusBarEx::GetItemRect(int index) const {
    if (index < 0 || index >= GetCount()) return wxRect();
    const wxSize client = GetClientSize();
    // The stretching panes share what the fixed ones leave.
    int fixed = 0, stretching = 0;
    for (const Pane& pane : m_panes) {
        if (pane.style & SBPS_STRETCH)
            ++stretching;
        else
            fixed += pane.width;
    }
    // For example, a 400-pixel bar with fixed panes of 100 and 80 and one stretching pane has 3+1
    // gaps of 2, so free = 400-180-8 = 212 and the panes start at x 2, 104 and 186.
    const int free = std::max(0, client.x - fixed - kPaneGap * (GetCount() + 1));
    int x = kPaneGap;
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& pane = m_panes[i];
        int width = pane.width;
        // Several stretching panes share the free space equally, by integer division.
        if (pane.style & SBPS_STRETCH) width = free / stretching;
        // Panes sit 2 pixels below the top line and leave 1 pixel free at the bottom.
        if (i == index) return wxRect(x, 2, width, std::max(0, client.y - 3));
        x += width + kPaneGap;
    }
    return wxRect();
}

wxSize CStatusBarEx::DoGetBestSize() const {
    wxClientDC dc(const_cast<CStatusBarEx*>(this));
    dc.SetFont(GetFont());
    // The height is one line of text in the bar's font plus 8 pixels; the width is left to the
    // layout.
    return wxSize(100, dc.GetCharHeight() + 8);
}

void CStatusBarEx::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    const wxRect client = GetClientRect();
    DrawVerticalGradient(dc, client, palette.statusTop, palette.statusBottom);
    dc.SetPen(wxPen(palette.statusPaneBorder));
    // Draws a separator line along the top edge of the bar.
    dc.DrawLine(client.GetLeft(), client.GetTop(), client.GetRight() + 1, client.GetTop());
    dc.SetFont(GetFont());
    dc.SetTextForeground(palette.statusText);
    for (int i = 0; i < GetCount(); ++i) {
        const wxRect rect = GetItemRect(i);
        // A pane squeezed to nothing, such as a stretching pane on a bar that is too narrow, is
        // skipped.
        if (rect.IsEmpty()) continue;
        if (!(m_panes[i].style & SBPS_NOBORDERS)) {
            dc.SetPen(wxPen(palette.statusPaneBorder));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(rect);
        }
        // A text longer than its pane is cut at the pane's edge. The encoder's messages end in a
        // line end: a pane shows one line, so line ends are left out of what it draws.
        wxString shown = m_panes[i].text;
        // \r\n is replaced first so a Windows line end becomes one space, not two; trailing spaces
        // are trimmed afterwards.
        shown.Replace("\r\n", " ");
        shown.Replace("\r", " ");
        shown.Replace("\n", " ");
        shown.Trim(true);
        // Clipping to the inside of the border keeps long text from painting over the frame or the
        // next pane.
        wxDCClipper clip(dc, rect.Deflate(1, 1));
        dc.DrawLabel(shown, rect.Deflate(kTextMargin, 0), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }
}
