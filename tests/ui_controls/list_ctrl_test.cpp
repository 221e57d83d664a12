// The task list control in a real dialog: row colours, the embedded progress bar, row comparison.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include <wx/app.h>

#include "gui_helpers.h"
#include "list_ctrl_ex.h"

namespace {
constexpr COLORREF kRed = 0x0000FF, kGreen = 0x008000, kYellow = 0x00FFFF, kKeep = CListCtrlEx::kKeepColor;

class ListTest : public testing::Test {
  protected:
    void SetUp() override {
        m_list = MakeList(wxPoint(10, 10), 1047);
        AddRows(6);
        PumpFor(50);
    }

    // A task list with the main dialog's eight columns and its bar over column 3.
    CListCtrlEx* MakeList(const wxPoint& at, wxWindowID id = wxID_ANY) {
        auto* list = new CListCtrlEx(m_dialog.get(), id, at, wxSize(520, 240));
        const int widths[] = {120, 70, 140, 90, 120, 100, 600, 0};
        for (int col = 0; col < 8; ++col)
            list->AppendColumn(wxString::Format("C%d", col), wxLIST_FORMAT_LEFT, widths[col]);
        list->CreateProgress(3);
        return list;
    }

    void AddRows(int count, CListCtrlEx* list = nullptr) {
        if (!list) list = m_list;
        for (int i = 0; i < count; ++i) {
            const long row = list->InsertItem(list->GetItemCount(), wxString::Format("file%d.avi", m_next));
            list->SetItem(row, 1, wxString::Format("%dKB", 100 * m_next));
            list->SetItem(row, 7, wxString::Format("%d", m_next));
            ++m_next;
        }
    }

    // Runs the conversion's progress step for `row`.
    void Progress(int row, int active, int pos) {
        m_list->m_nProgressItem = row;
        m_list->m_bProgressActive = active;
        m_list->m_nProgressPos = pos;
        m_list->UpdateProgress();
    }

    std::vector<long> RowsIn(int state, const CListCtrlEx* list = nullptr) const {
        if (!list) list = m_list;
        std::vector<long> rows;
        for (long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, state); row != -1;
             row = list->GetNextItem(row, wxLIST_NEXT_ALL, state))
            rows.push_back(row);
        return rows;
    }

    wxRect Cell(int row, int col) {
        wxRect cell;
        EXPECT_TRUE(m_list->GetSubItemRect(row, col, cell));
        return cell;
    }

    TestDialog m_dialog{wxSize(560, 300)};
    CListCtrlEx* m_list = nullptr;
    int m_next = 0;
};
} // namespace

TEST_F(ListTest, SelectionFocusAndTextsMoveWithTheirRowsWhenRowsAreInsertedOrDeleted) {
    using Rows = std::vector<long>;
    for (long row : {1, 3, 4}) m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_list->SetItemState(4, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);

    EXPECT_EQ(m_list->InsertItem(2, "new.avi", 3), 2);
    EXPECT_EQ(RowsIn(wxLIST_STATE_SELECTED), (Rows{1, 4, 5}));
    EXPECT_EQ(RowsIn(wxLIST_STATE_FOCUSED), (Rows{5}));
    // Read as wx's own list reads the rows it draws.
    const wxListCtrl* plain = m_list;
    const char* ids[] = {"0", "1", "", "2", "3", "4", "5"};
    for (int row = 0; row < 7; ++row) EXPECT_EQ(plain->GetItemText(row, 7), ids[row]) << row;
    wxListItem icon;
    icon.SetId(2);
    icon.SetMask(wxLIST_MASK_IMAGE);
    m_list->GetItem(icon);
    EXPECT_EQ(icon.GetImage(), 3);

    m_list->DeleteItem(1);
    EXPECT_EQ(RowsIn(wxLIST_STATE_SELECTED), (Rows{3, 4}));
    EXPECT_EQ(RowsIn(wxLIST_STATE_FOCUSED), (Rows{4}));
    EXPECT_EQ(m_list->GetItemText(1), "new.avi");

    // With every row selected at once, a row added at the end or the top still comes unselected.
    m_list->SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_list->InsertItem(m_list->GetItemCount(), "last.avi");
    m_list->InsertItem(0, "first.avi");
    EXPECT_EQ(RowsIn(wxLIST_STATE_SELECTED), (Rows{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(m_list->GetItemText(7), "last.avi");
    EXPECT_EQ(m_list->GetItemCount(), 8);
}

TEST_F(ListTest, DeletingRowsAtOnceLeavesWhatDeletingThemOneByOneLeaves) {
    struct Case {
        std::vector<long> selected;
        long focused;
        std::vector<long> deleted;
        int barRow;
    };
    const Case cases[] = {
        {{1, 3, 4}, 4, {1, 4}, 2},                      // the focus on a deleted row goes to the one after
        {{0, 5}, 5, {4, 5}, 5},                         // ... or the one before at the end; the bar's row goes
        {{2}, 2, {0, 1, 3}, 4},                         // kept selection, focus and bar move up
        {{0, 1, 2, 3, 4, 5}, 0, {0, 1, 2, 3, 4, 5}, 1}, // every row
        {{}, -1, {5, 3, 3, 9, -1}, 0},                  // any order, twice, rows that do not exist; no focus
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.deleted));
        // The same rows in two lists: wx's own deletion of one row at a time, from the last, is the
        // measure of the deletion all at once.
        CListCtrlEx* lists[2] = {MakeList(wxPoint(10, 10)), MakeList(wxPoint(10, 260))};
        for (CListCtrlEx* list : lists) {
            m_next = 0;
            AddRows(6, list);
            for (int row = 0; row < 6; row += 2)
                list->SetRowColors(row, kRed + row, kKeep);
            for (long row : c.selected)
                list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            if (c.focused >= 0) list->SetItemState(c.focused, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
            list->m_nProgressItem = c.barRow;
            list->m_bProgressActive = 1;
        }
        std::vector<long> oneByOne = c.deleted;
        std::sort(oneByOne.rbegin(), oneByOne.rend());
        oneByOne.erase(std::unique(oneByOne.begin(), oneByOne.end()), oneByOne.end());
        size_t deleted = 0;
        for (long row : oneByOne)
            deleted += lists[0]->DeleteItem(row) ? 1 : 0;
        EXPECT_EQ(lists[1]->DeleteItems(c.deleted), deleted);

        ASSERT_EQ(lists[1]->GetItemCount(), lists[0]->GetItemCount());
        for (long row = 0; row < lists[0]->GetItemCount(); ++row) {
            const wxListCtrl* plain = lists[1]; // as wx reads the rows it draws
            EXPECT_EQ(plain->GetItemText(row, 7), lists[0]->GetItemText(row, 7)) << row;
            EXPECT_EQ(lists[1]->GetRowTextColor(row), lists[0]->GetRowTextColor(row)) << row;
        }
        EXPECT_EQ(RowsIn(wxLIST_STATE_SELECTED, lists[1]), RowsIn(wxLIST_STATE_SELECTED, lists[0]));
        EXPECT_EQ(RowsIn(wxLIST_STATE_FOCUSED, lists[1]), RowsIn(wxLIST_STATE_FOCUSED, lists[0]));
        EXPECT_EQ(lists[1]->m_nProgressItem, lists[0]->m_nProgressItem);
        for (CListCtrlEx* list : lists)
            list->Destroy();
    }
}

TEST_F(ListTest, RowColoursFollowTheirRowsWhenRowsAreDeletedOrInserted) {
    m_list->SetRowColors(1, kRed, kKeep);
    m_list->SetRowColors(3, kGreen, kYellow);
    EXPECT_EQ(m_list->GetRowTextColor(1), kRed);
    EXPECT_FALSE(m_list->GetRowBackColor(1)); // a text colour alone keeps the list's background

    m_list->DeleteItem(0);
    EXPECT_EQ(m_list->GetItemText(0), "file1.avi");
    EXPECT_EQ(m_list->GetRowTextColor(0), kRed);
    EXPECT_EQ(m_list->GetRowTextColor(2), kGreen);
    EXPECT_EQ(m_list->GetRowBackColor(2), kYellow);
    EXPECT_FALSE(m_list->GetRowTextColor(1));
    EXPECT_FALSE(m_list->GetRowTextColor(3));

    m_list->DeleteItem(0); // the red row goes with its colour
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        EXPECT_NE(m_list->GetRowTextColor(row), std::optional<COLORREF>(kRed)) << row;
    EXPECT_EQ(m_list->GetRowTextColor(1), kGreen);

    m_list->InsertItem(0, "new.avi");
    EXPECT_FALSE(m_list->GetRowTextColor(0));
    EXPECT_EQ(m_list->GetRowTextColor(2), kGreen);
}

TEST_F(ListTest, KeepingBothColoursChangesNothing) {
    m_list->SetRowColors(2, kGreen, kYellow);
    m_list->SetRowColors(2, kKeep, kKeep);
    EXPECT_EQ(m_list->GetRowTextColor(2), kGreen);
    EXPECT_EQ(m_list->GetRowBackColor(2), kYellow);
    m_list->SetRowColors(2, kRed, kKeep);
    EXPECT_EQ(m_list->GetRowTextColor(2), kRed);
    EXPECT_EQ(m_list->GetRowBackColor(2), kYellow);
    // Rows that do not exist are left alone.
    m_list->SetRowColors(-1, kRed, kRed);
    m_list->SetRowColors(99, kRed, kRed);
    EXPECT_FALSE(m_list->GetRowTextColor(99));
}

TEST_F(ListTest, RowBackgroundIsPaintedOnScreenAndMovesWithTheRow) {
    m_list->SetRowColors(2, kKeep, kYellow);
    const wxRect cell = Cell(2, 4); // a cell with no text
    const wxPoint inRow =
        m_list->GetTargetWindow()->ScreenToClient(m_list->ClientToScreen(cell.GetPosition())) +
        wxSize(cell.width / 2, cell.height / 2);
    PumpFor(50);
    wxBitmap before = CaptureWindow(m_list->GetTargetWindow());
    EXPECT_TRUE(NearColour(PixelAt(before, inRow), *wxYELLOW))
        << PixelAt(before, inRow).GetAsString().utf8_string();
    m_list->DeleteItem(0);
    PumpFor(50);
    wxBitmap after = CaptureWindow(m_list->GetTargetWindow());
    EXPECT_FALSE(NearColour(PixelAt(after, inRow), *wxYELLOW));
    EXPECT_TRUE(NearColour(PixelAt(after, inRow - wxSize(0, cell.height)), *wxYELLOW));
}

TEST_F(ListTest, ProgressBarShowsOnlyBetweenZeroAndHundred) {
    ASSERT_TRUE(m_list->GetProgressBar());
    EXPECT_EQ(m_list->GetProgressBar()->GetId(), CListCtrlEx::kProgressBarId);
    EXPECT_EQ(m_list->GetProgressBar()->GetParent(), m_list);
    EXPECT_FALSE(m_list->GetProgressBar()->IsShown());
    struct Step {
        int active, pos;
        bool shown;
        int barPos;
    };
    const Step steps[] = {
        {1, 0, false, 0},                       // 0 with the bar hidden keeps it hidden
        {1, 50, true, 50},                      // shown at 50
        {1, 100, true, 50},                     // 100 leaves it at 50
        {1, 250, true, 50}, {1, -5, true, 50},  // negative counts as too large
        {1, 99, true, 99},  {0, 60, false, 99}, // inactive hides it
        {1, 0, false, 99},  {1, 1, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.active << "/" << step.pos);
        Progress(2, step.active, step.pos);
        EXPECT_EQ(m_list->IsProgressShown(), step.shown);
        EXPECT_EQ(m_list->GetProgressBar()->IsShown(), step.shown);
        EXPECT_EQ(m_list->GetProgressBar()->GetPos(), step.barPos);
    }
    m_list->HideProgress();
    EXPECT_FALSE(m_list->GetProgressBar()->IsShown());
}

TEST_F(ListTest, ProgressBarLiesOverTheStatusCellOfItsRow) {
    for (int row : {0, 3, 5}) {
        Progress(row, 1, 40);
        const wxRect cell = Cell(row, 3);
        const wxRect bar = m_list->GetProgressBar()->GetRect();
        EXPECT_EQ(bar, m_list->GetProgressRect());
        EXPECT_TRUE(cell.Contains(bar)) << row;
        EXPECT_EQ(bar.width, m_list->GetColumnWidth(3) - 5);
        EXPECT_EQ(bar.y, cell.y + 2);
        EXPECT_EQ(bar.height, cell.height - 4);
    }
    // A wider first column moves the bar along with the status column.
    const int x = m_list->GetProgressRect().x;
    m_list->SetColumnWidth(0, 180);
    m_list->UpdateProgress();
    EXPECT_EQ(m_list->GetProgressRect().x, x + 60);
    // A row that no longer exists takes the bar off the screen.
    Progress(40, 1, 50);
    EXPECT_FALSE(m_list->GetProgressBar()->IsShown());
}

TEST_F(ListTest, ProgressBarHidesWhileItsRowIsOutOfViewAndFollowsScrolling) {
    AddRows(40);
    PumpFor(30);
    Progress(1, 1, 30);
    ASSERT_TRUE(m_list->GetProgressBar()->IsShown());
    m_list->EnsureVisible(45);
    EXPECT_TRUE(PumpUntil([&] { return !m_list->GetProgressBar()->IsShown(); }));
    EXPECT_TRUE(m_list->IsProgressShown()); // still shown by the rule, only out of view
    m_list->EnsureVisible(0);
    EXPECT_TRUE(PumpUntil([&] { return m_list->GetProgressBar()->IsShown(); }));
    EXPECT_TRUE(Cell(1, 3).Contains(m_list->GetProgressRect()));

    // Scrolling sideways with the scroll bar: the bar stays over the status column, shifted with it.
    const wxRect before = m_list->GetProgressRect();
    // The thumb dragged to the 8th step, as the scroll bar reports it; the list scrolls afterwards.
    wxScrollWinEvent scrolled(wxEVT_SCROLLWIN_THUMBTRACK, 8, wxHORIZONTAL);
    scrolled.SetEventObject(m_list);
    m_list->ProcessWindowEvent(scrolled);
    EXPECT_EQ(m_list->GetScrollPos(wxHORIZONTAL), 8);
    EXPECT_TRUE(PumpUntil([&] { return m_list->GetProgressRect().x < before.x; }));
    EXPECT_TRUE(Cell(1, 3).Contains(m_list->GetProgressRect()));
    EXPECT_EQ(m_list->GetProgressRect().y, before.y);
}

TEST(ListCompare, RowsCompareByTheirTextsAsWideStrings) {
    TestDialog dialog;
    auto* list = new CListCtrlEx(dialog.get(), wxID_ANY, wxPoint(0, 0), wxSize(300, 200));
    list->AppendColumn("name");
    list->AppendColumn("size");
    struct Case {
        const char* a;
        const char* b;
        int column;
        int sign;
    } const cases[] = {
        {"1000KB", "200KB", 1, -1}, // texts, not numbers: "1000" before "200"
        {"200KB", "200KB", 1, 0},
        {"5KB", "5", 1, 1}, // "5" against "" after the unit is taken off
        {"KB", "", 1, 0},
        {"x", "", 1, 0},          // a one-character text becomes empty
        {"a.avi", "B.avi", 0, 1}, // case counts: 'a' after 'B'
        {"abc", "abd", 0, -1},
        {"abc", "ab", 0, 1},
        {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", 0, -1}, // a surrogate pair sorts before U+FFFD
    };
    for (const Case& c : cases) {
        list->DeleteAllItems();
        list->InsertItem(0, "");
        list->InsertItem(1, "");
        list->SetItem(0, c.column, wxString::FromUTF8(c.a));
        list->SetItem(1, c.column, wxString::FromUTF8(c.b));
        EXPECT_EQ(list->CompareItems(0, 1, c.column), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(list->CompareItems(1, 0, c.column), -c.sign) << c.a << " / " << c.b;
    }
}
