// The task list control: per-row colours and the embedded progress bar over the status column.
#include "list_ctrl_ex.h"

#include <string>

wxColour ColourFromRef(COLORREF ref) {
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}

COLORREF RefFromColour(const wxColour& colour) {
    return COLORREF(colour.Red()) | COLORREF(colour.Green()) << 8 | COLORREF(colour.Blue()) << 16;
}

namespace {
// The text as UTF-16 code units, so that texts compare as the system's wide strings do.
std::u16string ToUtf16(const wxString& text) {
    std::u16string units;
    for (wxUniChar c : text) {
        char32_t cp = c.GetValue();
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(char16_t(0xD800 + (cp >> 10)));
            units.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(char16_t(cp));
        }
    }
    return units;
}
} // namespace

CListCtrlEx::CListCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxListCtrl(parent, id, pos, size, style) {
    // Scroll events come before the list has moved: the bar is placed once the scroll is done.
    Bind(wxEVT_SCROLLWIN_TOP, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CListCtrlEx::OnScrollWin, this);
    Bind(wxEVT_SIZE, &CListCtrlEx::OnSizeEvent, this);
    // Other ways of scrolling (wheel, keys, a row made visible) and column widths that change all
    // end in a repaint of the rows: the bar follows after it.
    if (wxWindow* rows = GetTargetWindow(); rows && rows != this) {
        rows->Bind(wxEVT_PAINT, &CListCtrlEx::OnMainPaint, this);
        rows->Bind(wxEVT_MOUSEWHEEL, &CListCtrlEx::OnMouseWheel, this);
    }
    Bind(wxEVT_LIST_COL_DRAGGING, &CListCtrlEx::OnListChanged, this);
    Bind(wxEVT_LIST_COL_END_DRAG, &CListCtrlEx::OnListChanged, this);
    Bind(wxEVT_LIST_DELETE_ITEM, &CListCtrlEx::OnListChanged, this);
    Bind(wxEVT_LIST_INSERT_ITEM, &CListCtrlEx::OnListChanged, this);
}

CListCtrlEx::~CListCtrlEx() = default;

void CListCtrlEx::CreateProgress(int column) {
    if (!m_wndProgressBar)
        m_wndProgressBar = new CProgressCtrlEx(this, kProgressBarId, wxPoint(0, 0), wxSize(10, 10));
    m_wndProgressBar->Hide();
    m_wndProgressBar->SetRange(0, 100);
    m_nProgressColumn = column;
}

bool CListCtrlEx::IsRowInView(const wxRect& bar) const {
    // The rows' window lies below the header; a bar outside it would cover the header.
    const wxWindow* rows = GetTargetWindow();
    const wxRect area = rows && rows != this ? rows->GetRect() : wxRect(wxPoint(0, 0), GetClientSize());
    return bar.GetTop() >= area.GetTop() && bar.GetBottom() <= area.GetBottom();
}

void CListCtrlEx::UpdateProgress() {
    if (!m_wndProgressBar) return;
    wxRect cell;
    const bool haveCell = m_nProgressItem >= 0 && m_nProgressItem < GetItemCount() &&
                          m_nProgressColumn >= 0 && m_nProgressColumn < GetColumnCount() &&
                          GetSubItemRect(m_nProgressItem, m_nProgressColumn, cell, wxLIST_RECT_BOUNDS);
    bool inView = false;
    if (haveCell) {
        // The bar sits inside the cell: 2 pixels in from the top and bottom, 5 short of its right.
        const wxRect bar(cell.x + 1, cell.y + 2, std::max(1, GetColumnWidth(m_nProgressColumn) - 5),
                         std::max(1, cell.height - 4));
        if (bar != m_rcProgress) {
            m_rcProgress = bar;
            m_wndProgressBar->SetSize(bar);
            m_wndProgressBar->Refresh();
        }
        inView = IsRowInView(bar);
    }
    if (!m_bProgressActive || !haveCell) {
        m_bBarShown = false;
    } else if (const unsigned pos = static_cast<unsigned>(m_nProgressPos); pos > 0 && pos < 100) {
        // Compared unsigned, a negative position counts as too large. At 0 or 100 and beyond the
        // bar is left as it is.
        m_bBarShown = true;
        m_wndProgressBar->SetPos(m_nProgressPos);
    }
    // A shown bar is only on screen while its row is in view: it would cover the header otherwise.
    m_wndProgressBar->Show(m_bBarShown && inView);
}

void CListCtrlEx::HideProgress() {
    m_bBarShown = false;
    if (m_wndProgressBar) m_wndProgressBar->Hide();
}

void CListCtrlEx::SetRowColors(int row, COLORREF text, COLORREF back) {
    if (row < 0 || row >= GetItemCount()) return;
    if (text != kKeepColor) SetItemTextColour(row, ColourFromRef(text));
    if (back != kKeepColor) SetItemBackgroundColour(row, ColourFromRef(back));
    RefreshItem(row);
    // The row shows its colours at once, except within a batch of changes (a frozen list), which
    // draws once when it thaws: painting each row of a large add would cost a round trip each.
    if (wxWindow* rows = GetTargetWindow(); rows && !IsFrozen()) rows->Update();
}

std::optional<COLORREF> CListCtrlEx::GetRowTextColor(int row) const {
    if (row < 0 || row >= GetItemCount()) return std::nullopt;
    const wxColour colour = GetItemTextColour(row);
    if (!colour.IsOk()) return std::nullopt;
    return RefFromColour(colour);
}

std::optional<COLORREF> CListCtrlEx::GetRowBackColor(int row) const {
    if (row < 0 || row >= GetItemCount()) return std::nullopt;
    const wxColour colour = GetItemBackgroundColour(row);
    if (!colour.IsOk()) return std::nullopt;
    return RefFromColour(colour);
}

int CListCtrlEx::CompareItems(long row1, long row2, int column) const {
    wxString text1 = GetItemText(row1, column);
    wxString text2 = GetItemText(row2, column);
    if (column == 1) {
        // The size column reads "%dKB": the unit is left out.
        text1 = text1.length() >= 2 ? text1.Left(text1.length() - 2) : wxString();
        text2 = text2.length() >= 2 ? text2.Left(text2.length() - 2) : wxString();
    }
    const int result = ToUtf16(text1).compare(ToUtf16(text2));
    return result < 0 ? -1 : result > 0 ? 1 : 0;
}

void CListCtrlEx::SchedulePlacement() {
    // Only a bar that is or may come on screen needs placing.
    if (!m_wndProgressBar || m_bPlacementPending || !(m_bProgressActive || m_bBarShown)) return;
    m_bPlacementPending = true;
    CallAfter([this] {
        m_bPlacementPending = false;
        if (m_bProgressActive || m_bBarShown) UpdateProgress();
    });
}

void CListCtrlEx::OnScrollWin(wxScrollWinEvent& event) {
    SchedulePlacement();
    event.Skip();
}

void CListCtrlEx::OnMainPaint(wxPaintEvent& event) {
    SchedulePlacement();
    event.Skip();
}

void CListCtrlEx::OnMouseWheel(wxMouseEvent& event) {
    SchedulePlacement();
    event.Skip();
}

void CListCtrlEx::OnListChanged(wxListEvent& event) {
    // The bar belongs to its task's row: it moves with the row when rows above come or go, and
    // has no row once its own is deleted (the run places it again when the encoder next prints).
    const long index = event.GetIndex();
    if (event.GetEventType() == wxEVT_LIST_DELETE_ITEM && index >= 0 && m_nProgressItem >= 0) {
        if (index < m_nProgressItem)
            --m_nProgressItem;
        else if (index == m_nProgressItem)
            m_nProgressItem = -1;
    } else if (event.GetEventType() == wxEVT_LIST_INSERT_ITEM && index >= 0 && m_nProgressItem >= 0 &&
               index <= m_nProgressItem) {
        ++m_nProgressItem;
    }
    SchedulePlacement();
    event.Skip();
}

void CListCtrlEx::OnSizeEvent(wxSizeEvent& event) {
    SchedulePlacement();
    event.Skip();
}
