// The task list control: a report-view list with a text and a background colour per row and one
// embedded progress bar over a cell of one column. Like every window, it is used on the
// user-interface thread only: a worker reaches it through RunOnUiThread.
//
// The list is virtual: it keeps its rows' texts, icons and colours itself and wx's list only asks
// for the rows it draws, so a row costs no text measuring when it is set. The calls below that
// change rows take the place of wxListCtrl's own (which do nothing on a virtual list) and keep
// what a plain report list does: an inserted row comes unselected, and the rows after it keep
// their selection and focus as they move down.
#pragma once

#include <optional>
#include <vector>
#include <wx/listctrl.h>

#include "colour_ref.h"
#include "progress_ctrl_ex.h"

class CListCtrlEx : public wxListCtrl {
  public:
    // SetRowColors leaves the colour alone for this value.
    static constexpr COLORREF kKeepColor = 0xFFFFFFFF;
    // The embedded progress bar's control id.
    static constexpr int kProgressBarId = 1025;

    // The list is always a virtual report list, whatever the style asks.
    CListCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize,
                long style = wxLC_REPORT | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN);
    ~CListCtrlEx() override;

    // Rows. A row's icon is that of its first column.
    long InsertItem(long row, const wxString& text, int image = -1);
    bool SetItem(long row, int column, const wxString& text, int image = -1);
    bool SetItemText(long row, const wxString& text) { return SetItem(row, 0, text); }
    bool SetItemImage(long row, int image, int selImage = -1);
    wxString GetItemText(long row, int column = 0) const;
    bool DeleteItem(long row);
    // Deletes the given rows (any order; rows that do not exist are skipped) in one step, leaving
    // the selection, the focus, the colours and the bar's row as deleting them one by one from the
    // last would. wx's own deletion measures the texts of every row it deletes: seconds for
    // thousands of rows. Sends no per-row deletion events. Returns how many rows went.
    size_t DeleteItems(std::vector<long> rows);
    bool DeleteAllItems();
    void SetItemTextColour(long row, const wxColour& colour);
    void SetItemBackgroundColour(long row, const wxColour& colour);

    // Creates the embedded bar (hidden, range 0..100) over column `column`.
    void CreateProgress(int column);

    // Places the bar over its cell (row m_nProgressItem, column m_nProgressColumn) and shows, updates
    // or hides it: hidden while not active; shown at the position while it lies strictly between 0
    // and 100; otherwise left as it is. Hidden as well while its row is out of view.
    void UpdateProgress();
    void HideProgress();

    // Stores the row's text and background colours (kKeepColor leaves one as it is) and repaints the
    // row at once. The colours belong to the row: they move with it when rows above are deleted or
    // inserted and go with it when it is deleted.
    void SetRowColors(int row, COLORREF text, COLORREF back);
    // The row's own colours, if it has them.
    std::optional<COLORREF> GetRowTextColor(int row) const;
    std::optional<COLORREF> GetRowBackColor(int row) const;

    // Orders two rows by the texts of `column` (for column 1, the size "%dKB", without its last two
    // characters): negative, zero or positive, by UTF-16 code unit.
    virtual int CompareItems(long row1, long row2, int column) const;

    // The bar, for tests and for the conversion's progress.
    CProgressCtrlEx* GetProgressBar() const { return m_wndProgressBar; }
    // Where the bar was last placed, in the list's client coordinates (empty before the first).
    const wxRect& GetProgressRect() const { return m_rcProgress; }

    // Set by the conversion run before it calls UpdateProgress.
    int m_nProgressItem = 0;   // the bar's row; follows its row when rows are deleted or inserted
                               // above it, -1 once its own row is deleted
    int m_nProgressPos = 0;    // the bar's position, a percentage
    int m_bProgressActive = 0; // 1 while a task converts

  protected:
    wxString OnGetItemText(long row, long column) const override;
    int OnGetItemColumnImage(long row, long column) const override;
    wxItemAttr* OnGetItemAttr(long row) const override;

  private:
    struct Row {
        std::vector<wxString> texts; // by column; missing ones are empty
        int image = -1;
        std::optional<COLORREF> text, back;
    };

    bool IsRow(long row) const { return row >= 0 && static_cast<size_t>(row) < m_rows.size(); }
    void SchedulePlacement();
    void OnScrollWin(wxScrollWinEvent& event);
    void OnMainPaint(wxPaintEvent& event);
    void OnListChanged(wxListEvent& event);
    void OnSizeEvent(wxSizeEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    bool IsRowInView(const wxRect& bar) const;

  public:
    // True while the progress rule shows the bar (it is on screen only while its row is in view).
    bool IsProgressShown() const { return m_bBarShown; }

  private:
    int m_nProgressColumn = 0;
    wxRect m_rcProgress;
    CProgressCtrlEx* m_wndProgressBar = nullptr;
    bool m_bPlacementPending = false;
    bool m_bBarShown = false; // shown by the progress rule (on screen only while its row is in view)
    std::vector<Row> m_rows;
    mutable wxItemAttr m_rowAttr; // the colours of the row wx asked for last
};
