// The main window under a window manager on a wide screen (the suite's display, 3840 pixels
// wide): the order in which Tab takes the focus through its controls and how each shows it, and
// where the dialogs and the help window open.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "help_viewer.h"
#include "param_grid_dlg.h"
#include "test_media.h"
#include "work_area.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/html/helpctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {
// The control of `candidates` that holds the keyboard focus (itself or a part of it), or none.
wxWindow* FocusedOneOf(wxWindow* top, const std::vector<wxWindow*>& candidates) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top->GetHandle()));
    if (!focus) return nullptr;
    for (wxWindow* window : candidates) {
        auto* widget = static_cast<GtkWidget*>(window->GetHandle());
        if (widget && (focus == widget || gtk_widget_is_ancestor(focus, widget))) return window;
    }
    return nullptr;
}

// How many pixels of two pictures of the same window differ.
int DifferentPixels(const wxBitmap& a, const wxBitmap& b) {
    const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
    if (x.GetSize() != y.GetSize()) return x.GetWidth() * x.GetHeight();
    int different = 0;
    const unsigned char *p = x.GetData(), *q = y.GetData();
    for (int i = 0; i < x.GetWidth() * x.GetHeight() * 3; i += 3)
        if (p[i] != q[i] || p[i + 1] != q[i + 1] || p[i + 2] != q[i + 2]) ++different;
    return different;
}

// Where each modal dialog settled once the window manager had placed it; then it is closed.
class CSettledDialogRecorder : public wxTimer {
  public:
    CSettledDialogRecorder() { Start(20); }
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<wxDialog*>(window);
            if (!dlg || !dlg->IsModal() || !dlg->IsShownOnScreen() || dlg->GetClientData()) continue;
            // The place counts once it has stayed the same for a few ticks.
            const wxRect rect = dlg->GetScreenRect();
            if (rect != m_last) {
                m_last = rect;
                m_sameTicks = 0;
                return;
            }
            if (++m_sameTicks < 5) return;
            dlg->SetClientData(this);
            opened.push_back(rect);
            wxTheApp->CallAfter([dlg] { dlg->EndModal(wxID_CANCEL); });
        }
    }
    std::vector<wxRect> opened;

  private:
    wxRect m_last;
    int m_sameTicks = 0;
};

// Moves the main window to `where` on the screen and waits until the window manager has put it
// there.
void PlaceMainWindow(wxWindow* dlg, const wxPoint& where) {
    dlg->Move(where);
    PumpUntil([&] { return dlg->GetScreenPosition().x >= where.x - 50 && dlg->GetScreenPosition().x <= where.x + 50; },
              10000);
    PumpFor(200);
}

// Whether `rect` stands centred over `over`, give or take the window manager's frame.
::testing::AssertionResult CentredOver(const wxRect& rect, const wxRect& over) {
    const wxPoint a = rect.GetPosition() + rect.GetSize() / 2, b = over.GetPosition() + over.GetSize() / 2;
    if (std::abs(a.x - b.x) <= 40 && std::abs(a.y - b.y) <= 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "centre " << a.x << "," << a.y << " of " << rect.x << "," << rect.y
                                         << " " << rect.width << "x" << rect.height << ", not over " << b.x << ","
                                         << b.y;
}
} // namespace

// Tab takes the focus from control to control in the order they stand, top to bottom and left to
// right, every button on the way (Detail and Destination's "..." included), and wraps around; the
// menu bar and the preview picture are no stops. Every stop looks different while it holds the
// focus. Space on a focused button presses it: it opens Detail and the folder chooser.
TEST_F(MainDialogTest, TabVisitsEveryControlInOrderAndEachStopShowsTheFocus) {
    OpenDialog(wxSize(1000, 700));
    AddTask(m_dir.Path() + "a.avi");
    SelectOnly({0});
    CCorvaneDlg* d = m_dlg;
    wxWindow* const order[] = {
        d->m_btnAddFile,  d->m_btnDelete,    d->m_btnProperty, d->m_btnTaskInfo,
        d->m_btnExit,     d->m_wndTaskList,  d->m_wndSeekSlider, d->m_btnPlay,
        d->m_btnPause,    d->m_btnStop,      d->m_btnSetStart,  d->m_ctlStartTime,
        d->m_btnSetStop,  d->m_ctlStopTime,  d->m_cbProfile,   d->m_btnDetail,
        d->m_edDestination->GetTextCtrl(),   d->m_edDestination->GetBrowseButton(),
        d->m_btnConvertSelected, d->m_btnConvertAll, d->m_btnStopConvert,
    };
    const size_t count = std::size(order);
    // Every window that could hold the focus, so a stop outside the order is seen as well.
    std::vector<wxWindow*> candidates(std::begin(order), std::end(order));
    for (wxWindow* child : d->GetChildren())
        if (std::find(candidates.begin(), candidates.end(), child) == candidates.end()) candidates.push_back(child);

    // The pointer stays off the window, so no button is lit by it.
    wxUIActionSimulator user;
    user.MouseMove(GetWorkArea(d).GetBottomRight() - wxPoint(10, 10));
    d->m_btnExit->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedOneOf(d, candidates) == d->m_btnExit; }));
    PumpFor(100);

    std::vector<wxWindow*> visited;
    std::vector<wxBitmap> focused;
    wxWindow* previous = d->m_btnExit;
    wxBitmap previousFocused = CaptureWindow(previous);
    std::vector<int> drawn;
    for (size_t step = 0; step < count; ++step) {
        user.Char(WXK_TAB);
        PumpUntil([&] { return FocusedOneOf(d, candidates) != previous; }, 2000);
        PumpFor(100);
        wxWindow* now = FocusedOneOf(d, candidates);
        visited.push_back(now);
        // The stop left behind, as it looks without the focus.
        drawn.push_back(DifferentPixels(previousFocused, CaptureWindow(previous)));
        if (!now) break;
        previous = now;
        previousFocused = CaptureWindow(now);
    }
    ASSERT_EQ(visited.size(), count);
    for (size_t i = 0; i < count; ++i) {
        // Tab from Exit: the task list first, then round to Exit again.
        const size_t expected = (i + 5) % count;
        EXPECT_EQ(visited[i], order[expected]) << "stop " << i << ": expected the control at " << expected
                                               << " of the order, got "
                                               << (visited[i] ? typeid(*visited[i]).name() : "none");
    }
    // drawn[i] compares the stop before visited[i] with and without the focus.
    for (size_t i = 0; i < count; ++i) {
        const size_t stop = (i + 4) % count;
        EXPECT_GT(drawn[i], 0) << "no focus shown on the control at " << stop << " of the order";
    }

    // Space on the focused Detail button opens Detail.
    CModalDriver<CParamGridDlg> detail([](CParamGridDlg* dlg) { dlg->EndModal(wxID_CANCEL); });
    d->m_btnDetail->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedOneOf(d, candidates) == d->m_btnDetail; }));
    user.Char(WXK_SPACE);
    EXPECT_TRUE(PumpUntil([&] { return detail.count == 1; }, 10000));
    // Space on the focused "..." opens the folder chooser.
    static int s_chooserOpened = 0;
    CFolderEdit::FolderChooser previousChooser = CFolderEdit::SetFolderChooserForTesting(
        [](wxWindow*, const wxString&, const wxString&) {
            ++s_chooserOpened;
            return wxString();
        });
    d->m_edDestination->GetBrowseButton()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return FocusedOneOf(d, candidates) == d->m_edDestination->GetBrowseButton(); }));
    user.Char(WXK_SPACE);
    EXPECT_TRUE(PumpUntil([&] { return s_chooserOpened == 1; }, 5000));
    CFolderEdit::SetFolderChooserForTesting(previousChooser);
}

// With the main window on the right half of a wide screen, the dialogs open over it, centred on
// it, and so does the help window; Escape closes the help window.
TEST_F(MainDialogTest, DialogsAndTheHelpOpenOverTheMainWindowOnAWideScreen) {
    UseRealEncoder();
    const wxString clip = m_dir / "clip.avi";
    ClipOptions options;
    options.seconds = 1;
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), options, &error)) << error;
    OpenDialog(wxSize(900, 640));
    ASSERT_GE(GetWorkArea(m_dlg).width, 3840);
    PlaceMainWindow(m_dlg, wxPoint(2600, 150));
    const wxRect main = m_dlg->GetScreenRect();
    ASSERT_GT(main.x, 1920);
    AddTask(clip);
    SelectOnly({0});

    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"About, from the Help menu", [&] { ChooseFromPopup(3, 'h', false, "a"); }},
        {"File Property", [&] { ClickMiddleOf(m_dlg->m_btnProperty); }},
        {"Personal Set", [&] { ClickMiddleOf(m_dlg->m_btnTaskInfo); }},
        {"Detail", [&] { ClickMiddleOf(m_dlg->m_btnDetail); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CSettledDialogRecorder recorder;
        way.open();
        PumpUntil([&] { return !recorder.opened.empty(); }, 30000);
        PumpFor(100);
        ASSERT_EQ(recorder.opened.size(), 1u);
        EXPECT_TRUE(CentredOver(recorder.opened.front(), main));
    }

    if (!wxFileExists(m_dir.Path() + "z-clipshift.chm")) GTEST_SKIP() << "the help book was not built";
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(50);
    wxUIActionSimulator user;
    user.Char(WXK_F1);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->GetHelpViewer() && m_dlg->GetHelpViewer()->IsShown(); }, 10000));
    wxWindow* frame = m_dlg->GetHelpViewer()->GetController()->GetFrame();
    ASSERT_TRUE(frame);
    wxRect last;
    int same = 0;
    PumpUntil(
        [&] {
            const wxRect now = frame->GetScreenRect();
            same = frame->IsShownOnScreen() && now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        },
        10000);
    EXPECT_TRUE(CentredOver(frame->GetScreenRect(), main));
    auto* top = dynamic_cast<wxTopLevelWindow*>(frame);
    ASSERT_TRUE(top);
    ASSERT_TRUE(PumpUntil([&] { return top->IsActive(); }, 10000));
    user.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !m_dlg->GetHelpViewer()->IsShown(); }, 10000));
}
