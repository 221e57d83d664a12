// The task list control: per-row colours and the embedded progress bar over the status column.
#include "list_ctrl_ex.h"

#include <algorithm>
#include <string>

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
    : wxListCtrl(parent, id, pos, size, (style & ~wxLC_MASK_TYPE) | wxLC_REPORT | wxLC_VIRTUAL) {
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

long CListCtrlEx::InsertItem(long row, const wxString& text, int image) {
    const long count = static_cast<long>(m_rows.size());
    if (row < 0) return -1;
    row = std::min(row, count);

    // The selection and focus of the rows that move down, read before the count changes. Rows
    // appended at the end move none of them.
    std::vector<long> selected;
    for (long at = GetNextItem(row - 1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); at != -1;
         at = GetNextItem(at, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(at);
    const long focused = row < count ? GetNextItem(row - 1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) : -1;

    Row added;
    added.texts.assign(static_cast<size_t>(std::max(1, GetColumnCount())), wxString());
    added.texts[0] = text;
    added.image = image;
    m_rows.insert(m_rows.begin() + row, std::move(added));
    SetItemCount(count + 1);

    // Each row from `row` on takes the selection of the row above it; the new row has none. Only
    // rows whose state differs are touched, from the bottom up.
    auto wasSelected = [&](long at) { return std::binary_search(selected.begin(), selected.end(), at); };
    for (long at = count; at >= row; --at) {
        const bool want = at > row && wasSelected(at - 1);
        const bool has = at < count ? wasSelected(at) : (GetItemState(at, wxLIST_STATE_SELECTED) != 0);
        if (want != has) SetItemState(at, want ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    }
    if (focused >= 0) SetItemState(focused + 1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);

    wxListEvent inserted(wxEVT_LIST_INSERT_ITEM, GetId());
    inserted.SetEventObject(this);
    inserted.SetIndex(row);
    GetEventHandler()->ProcessEvent(inserted);
    return row;
}

bool CListCtrlEx::SetItem(long row, int column, const wxString& text, int image) {
    if (!IsRow(row) || column < 0 || column >= std::max(1, GetColumnCount())) return false;
    std::vector<wxString>& texts = m_rows[row].texts;
    if (static_cast<size_t>(column) >= texts.size()) texts.resize(static_cast<size_t>(column) + 1);
    texts[column] = text;
    if (column == 0 && image != -1) m_rows[row].image = image;
    RefreshItem(row);
    return true;
}

bool CListCtrlEx::SetItemImage(long row, int image, int) {
    if (!IsRow(row)) return false;
    m_rows[row].image = image;
    RefreshItem(row);
    return true;
}

wxString CListCtrlEx::GetItemText(long row, int column) const { return OnGetItemText(row, column); }

bool CListCtrlEx::DeleteItem(long row) {
    if (!IsRow(row)) return false;
    // wx moves the selection and focus up and tells of the deletion while the row is still here.
    wxListCtrl::DeleteItem(row);
    m_rows.erase(m_rows.begin() + row);
    return true;
}

size_t CListCtrlEx::DeleteItems(std::vector<long> rows) {
    const long count = static_cast<long>(m_rows.size());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](long row) { return !IsRow(row); }),
               rows.end());
    if (rows.empty()) return 0;
    if (rows.size() == 1) {
        DeleteItem(rows.front());
        return 1;
    }
    auto isDeleted = [&rows](long row) { return std::binary_search(rows.begin(), rows.end(), row); };
    // Where a kept row lands: up by the number of deleted rows above it.
    auto landing = [&rows](long row) {
        return row - static_cast<long>(std::lower_bound(rows.begin(), rows.end(), row) - rows.begin());
    };

    std::vector<long> selected;
    for (long at = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); at != -1;
         at = GetNextItem(at, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        if (!isDeleted(at)) selected.push_back(landing(at));
    // The focus moves as wx moves it for each deleted row, from the last: up with the rows above
    // it, and onto the row that follows when its own goes (onto the one before at the end).
    const long focusedBefore = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
    long focused = focusedBefore;
    long remaining = count;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it, --remaining)
        if (focused >= 0 && focused >= *it && (focused != *it || focused == remaining - 1)) --focused;
    if (m_nProgressItem >= 0)
        m_nProgressItem = isDeleted(m_nProgressItem) ? -1 : static_cast<int>(landing(m_nProgressItem));

    size_t kept = 0;
    for (size_t at = 0, next = 0; at < m_rows.size(); ++at) {
        if (next < rows.size() && rows[next] == static_cast<long>(at)) {
            ++next;
            continue;
        }
        if (kept != at) m_rows[kept] = std::move(m_rows[at]);
        ++kept;
    }
    m_rows.resize(kept);

    // wx's own states are cleared and set again for the rows that are left.
    SetItemState(-1, 0, wxLIST_STATE_SELECTED);
    if (focusedBefore >= 0) SetItemState(focusedBefore, 0, wxLIST_STATE_FOCUSED);
    SetItemCount(static_cast<long>(kept));
    for (long row : selected)
        SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (focused >= 0 && focused < static_cast<long>(kept))
        SetItemState(focused, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    Refresh();
    SchedulePlacement();
    return rows.size();
}

bool CListCtrlEx::DeleteAllItems() {
    wxListCtrl::DeleteAllItems();
    m_rows.clear();
    return true;
}

void CListCtrlEx::SetItemTextColour(long row, const wxColour& colour) {
    if (!IsRow(row)) return;
    m_rows[row].text = colour.IsOk() ? std::optional(RefFromColour(colour)) : std::nullopt;
    RefreshItem(row);
}

void CListCtrlEx::SetItemBackgroundColour(long row, const wxColour& colour) {
    if (!IsRow(row)) return;
    m_rows[row].back = colour.IsOk() ? std::optional(RefFromColour(colour)) : std::nullopt;
    RefreshItem(row);
}

wxString CListCtrlEx::OnGetItemText(long row, long column) const {
    if (!IsRow(row) || column < 0) return wxString();
    const std::vector<wxString>& texts = m_rows[row].texts;
    return static_cast<size_t>(column) < texts.size() ? texts[column] : wxString();
}

int CListCtrlEx::OnGetItemColumnImage(long row, long column) const {
    return IsRow(row) && column == 0 ? m_rows[row].image : -1;
}

wxItemAttr* CListCtrlEx::OnGetItemAttr(long row) const {
    if (!IsRow(row) || (!m_rows[row].text && !m_rows[row].back)) return nullptr;
    // wx reads the colours at once, before it asks for another row.
    m_rowAttr = wxItemAttr();
    if (m_rows[row].text) m_rowAttr.SetTextColour(ColourFromRef(*m_rows[row].text));
    if (m_rows[row].back) m_rowAttr.SetBackgroundColour(ColourFromRef(*m_rows[row].back));
    return &m_rowAttr;
}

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
    if (text != kKeepColor) m_rows[row].text = text;
    if (back != kKeepColor) m_rows[row].back = back;
    RefreshItem(row);
    // The row shows its colours at once, except within a batch of changes (a frozen list), which
    // draws once when it thaws: painting each row of a large add would cost a round trip each.
    if (wxWindow* rows = GetTargetWindow(); rows && !IsFrozen()) rows->Update();
}

std::optional<COLORREF> CListCtrlEx::GetRowTextColor(int row) const {
    return IsRow(row) ? m_rows[row].text : std::nullopt;
}

std::optional<COLORREF> CListCtrlEx::GetRowBackColor(int row) const {
    return IsRow(row) ? m_rows[row].back : std::nullopt;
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
