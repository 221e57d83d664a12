// The time-span control, the status bar, the slider and the progress bar in a real dialog.
#include <algorithm>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui_helpers.h"
#include "progress_ctrl_ex.h"
#include "resource_strings.h"
#include "slider_ctrl_ex.h"
#include "status_bar_ex.h"
#include "time_span_ctrl.h"

// Each case pairs a text with the seconds ParseSpan must give, where -1 marks a text it must
// refuse. For example, "1:2:3" reads as 1*3600 + 2*60 + 3 = 3723. A lone number counts as seconds,
// so "75" is 75, and "2:30" reads as minutes and seconds, giving 150.
TEST(TimeSpan, TextsReadAsSpans) {
    struct Case {
        const char* text;
        long seconds; // -1: not a span
    } const cases[] = {
        {"00:01:15", 75},  {"1:2:3", 3723},   {"75", 75},
        {"2:30", 150},     {" 00:00:05 ", 5}, {"99:59:59", CTimeSpanCtrl::kMaxSeconds},
        {"100:00:00", -1}, {"1:60:00", -1},   {"1:00:60", -1},
        {"", -1},          {"a:b", -1},       {"1::2", -1},
        {"-1", -1},        {"1:2:3:4", -1},   {"0x10", -1},
        {"1.5", -1},
    };
    for (const Case& c : cases) {
        // The seconds are compared only for accepted texts, so this test does not check what
        // ParseSpan leaves here when it refuses a text.
        long seconds = -1;
        // The return value alone tells acceptance: it must be true exactly when the case expects a
        // non-negative count.
        EXPECT_EQ(CTimeSpanCtrl::ParseSpan(c.text, &seconds), c.seconds >= 0) << c.text;
        if (c.seconds >= 0) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
    // FormatSpan always pads to hh:mm:ss. A negative count shows as zero, and a count far past the
    // range shows as 99:59:59.
    EXPECT_EQ(CTimeSpanCtrl::FormatSpan(0), "00:00:00");
    EXPECT_EQ(CTimeSpanCtrl::FormatSpan(3723), "01:02:03");
    EXPECT_EQ(CTimeSpanCtrl::FormatSpan(-5), "00:00:00");
    EXPECT_EQ(CTimeSpanCtrl::FormatSpan(1000000000), "99:59:59");
}

TEST(TimeSpan, ValueStepsAndTypedTexts) {
    TestDialog dialog;
    auto* span = new CTimeSpanCtrl(dialog.get(), 1014, wxPoint(20, 20), wxSize(100, 26));
    // With state 14 the spin arrows stay shown, which the later DTS_SPIN check contrasts with.
    span->SetState(14, 15);
    EXPECT_EQ(span->GetState(), 14u);
    EXPECT_TRUE(span->GetSpinButton()->IsShown());
    span->SetTotalSeconds(75);
    EXPECT_EQ(span->GetText(), "00:01:15");
    EXPECT_EQ(span->GetTotalSeconds(), 75);
    // A negative total is clamped to zero, not kept.
    span->SetTotalSeconds(-3);
    EXPECT_EQ(span->GetTotalSeconds(), 0);

    // Each part of the text steps its own unit; the span stays within its range.
    const std::tuple<long, long, int, long> steps[] = {
        {75, 0, 1, 3675}, {75, 4, 1, 135}, {75, 7, 1, 76},
        {75, 7, -1, 74},  {0, 7, -1, 0},   {CTimeSpanCtrl::kMaxSeconds, 1, 1, CTimeSpanCtrl::kMaxSeconds},
        {30, 4, -1, 0}};
    // Each tuple is the start seconds, the caret index in "hh:mm:ss", the step direction and the
    // expected seconds. Carets 0 and 1 are in the hours, 4 in the minutes and 7 in the seconds: 75
    // + 3600 = 3675, 75 + 60 = 135, and 75 ± 1. Steps clamp to 0..kMaxSeconds: 0 - 1 stays 0, 30
    // minus a minute gives 0, and kMaxSeconds plus an hour stays kMaxSeconds.
    for (auto [start, caret, delta, expected] : steps) {
        span->SetTotalSeconds(start);
        span->Step(delta, caret);
        EXPECT_EQ(span->GetTotalSeconds(), expected) << start << " " << caret << " " << delta;
    }

    // A typed span counts at once; a text that is not one goes back to the last valid span.
    span->SetTotalSeconds(10);
    // ChangeValue sends no text event in wxWidgets, so the new total must be readable without one.
    span->GetTextCtrl()->ChangeValue("00:02:00");
    EXPECT_EQ(span->GetTotalSeconds(), 120);
    // After a refused text the total stays at the last valid span, 10, although the shown text is
    // still "later".
    span->GetTextCtrl()->ChangeValue("later");
    EXPECT_EQ(span->GetTotalSeconds(), 10);
    // Pressing Enter is imitated by sending a text-enter event to the inner text control. This
    // rewrites the refused text as the formatted last valid span.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, span->GetTextCtrl()->GetId());
    enter.SetEventObject(span->GetTextCtrl());
    span->GetTextCtrl()->ProcessWindowEvent(enter);
    EXPECT_EQ(span->GetText(), "00:00:10");

    span->SetState(0, CTimeSpanCtrl::DTS_SPIN);
    EXPECT_FALSE(span->GetSpinButton()->IsShown());
    // Asking for DTS_DAYS under its own mask must leave that bit clear.
    span->SetState(CTimeSpanCtrl::DTS_DAYS, CTimeSpanCtrl::DTS_DAYS); // days are never shown
    EXPECT_EQ(span->GetState() & CTimeSpanCtrl::DTS_DAYS, 0u);
}

// Real mouse input is used, so this test needs a visible desktop. The PumpFor calls let the dialog
// paint and the pointer settle between steps.
TEST(TimeSpan, SpinArrowsStepTheSecondsWhenClickedOnScreen) {
    TestDialog dialog;
    auto* span = new CTimeSpanCtrl(dialog.get(), 1001, wxPoint(20, 20), wxSize(100, 26));
    span->SetTotalSeconds(59);
    PumpFor(30);
    wxWindow* arrows = span->GetSpinButton();
    wxUIActionSimulator mouse;
    // A point 3 pixels below the top of the arrows hits the up arrow, stepping 59 to 60.
    mouse.MouseMove(arrows->ClientToScreen(wxPoint(arrows->GetSize().x / 2, 3)));
    PumpFor(30);
    mouse.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return span->GetTotalSeconds() == 60; }));
    // A point 3 pixels above the bottom hits the down arrow, bringing the total back to 59.
    mouse.MouseMove(arrows->ClientToScreen(wxPoint(arrows->GetSize().x / 2, arrows->GetSize().y - 3)));
    PumpFor(30);
    mouse.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return span->GetTotalSeconds() == 59; }));
    EXPECT_EQ(span->GetText(), "00:00:59");
}

TEST(StatusBar, PanesKeepTheWidthOfTheirIndicators) {
    TestDialog dialog(wxSize(600, 100));
    auto* bar = new CStatusBarEx(dialog.get(), 1, wxPoint(0, 80), wxSize(600, 20));
    const int indicators[] = {IDS_INDICATOR_0, IDS_INDICATOR_1, IDS_INDICATOR_2, IDS_INDICATOR_3};
    ASSERT_TRUE(bar->SetIndicators(indicators, 4));
    EXPECT_EQ(LoadResString(IDS_INDICATOR_2), "\" \"");
    bar->SetPaneStyle(0, CStatusBarEx::SBPS_NOBORDERS);
    bar->SetPaneStyle(1, CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    // Panes 0, 2 and 3 size to their short indicator texts, so they share one narrow width.
    const int narrow = bar->GetPaneWidth(0);
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, 40);
    EXPECT_EQ(bar->GetPaneWidth(2), narrow);
    EXPECT_EQ(bar->GetPaneWidth(3), narrow);
    // The stretched pane takes the rest of the 600 pixels. Four narrow widths plus 20 pixels leave
    // slack for borders. With narrow = 30, it must be wider than 460.
    EXPECT_GT(bar->GetPaneWidth(1), 600 - 4 * narrow - 20);
    // Longer texts and counts do not widen a pane.
    EXPECT_TRUE(bar->SetPaneText(2, "12345"));
    EXPECT_TRUE(bar->SetPaneText(1, "Converting a very long file name ..."));
    EXPECT_EQ(bar->GetPaneWidth(2), narrow);
    EXPECT_EQ(bar->GetPaneText(2), "12345");
    // Setting the same text again still reports success.
    EXPECT_TRUE(bar->SetPaneText(2, "12345")); // the same text again changes nothing
    // Index 4 is past the four panes, so the call fails. Index -1 reads back an empty string.
    EXPECT_FALSE(bar->SetPaneText(4, "x"));
    EXPECT_EQ(bar->GetPaneText(-1), "");
    // The panes lie side by side, in order, inside the bar.
    int right = 0;
    // Each pane must start at or after the previous pane's right edge.
    for (int i = 0; i < bar->GetCount(); ++i) {
        const wxRect rect = bar->GetItemRect(i);
        EXPECT_GE(rect.x, right);
        right = rect.GetRight();
    }
    EXPECT_LE(right, 600);
    // An index past the panes gives an empty rectangle.
    EXPECT_TRUE(bar->GetItemRect(7).IsEmpty());
}

TEST(StatusBar, AMessageEndingInALineEndShowsAsItsOneLine) {
    TestDialog dialog(wxSize(600, 100));
    auto* bar = new CStatusBarEx(dialog.get(), 1, wxPoint(0, 80), wxSize(600, 20));
    const int indicators[] = {IDS_INDICATOR_0, IDS_INDICATOR_1, IDS_INDICATOR_2, IDS_INDICATOR_3};
    ASSERT_TRUE(bar->SetIndicators(indicators, 4));
    bar->SetPaneStyle(1, CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    PumpFor(50);
    const wxRect pane = bar->GetItemRect(1);
    // Each image is cut to pane 1's rectangle, so other panes cannot affect the comparison.
    auto paneImage = [&](const wxString& text) {
        bar->SetPaneText(1, text);
        PumpFor(50);
        return CaptureWindow(bar).ConvertToImage().GetSubImage(pane);
    };
    auto same = [](const wxImage& a, const wxImage& b) {
        // Compares the RGB bytes, three per pixel. Alpha is not part of wxImage's main data and is
        // not compared.
        return a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    };
    const wxImage blank = paneImage("");
    const wxImage line = paneImage("Converted  to \"/out/a.mp4\" ok!");
    // The blank baseline shows that the message really draws something.
    EXPECT_FALSE(same(line, blank));
    // The encoder's messages end in "\r\n": the text still stands on its one line, the text kept.
    EXPECT_TRUE(same(paneImage("Converted  to \"/out/a.mp4\" ok!\r\n"), line));
    EXPECT_EQ(bar->GetPaneText(1), "Converted  to \"/out/a.mp4\" ok!\r\n");
}

namespace {
// A slider of the kind the preview uses: its own press handling runs before the default one.
class CHookedSlider : public CSliderCtrlEx {
  public:
    CHookedSlider(wxWindow* parent) : CSliderCtrlEx(parent, 1185, wxPoint(20, 40), wxSize(220, 24)) {
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            // The position is recorded before Skip lets the slider's default press handling run.
            // Each entry is therefore the position before that press took effect.
            m_posAtPress.push_back(GetPos());
            event.Skip();
        });
    }
    std::vector<int> m_posAtPress;
};
} // namespace

TEST(Slider, MouseKeysAndTheReleaseNoticeOnScreen) {
    TestDialog dialog;
    auto* slider = new CHookedSlider(dialog.get());
    slider->SetRange(0, 100);
    int releases = 0, changes = 0;
    // The notices are counted on the dialog, which receives the slider's command events as they
    // propagate.
    dialog->Bind(EVT_SLIDER_RELEASED_CAPTURE, [&](wxCommandEvent&) { ++releases; });
    dialog->Bind(wxEVT_SLIDER, [&](wxCommandEvent&) { ++changes; });
    PumpFor(30);
    wxUIActionSimulator mouse;
    const wxRect channel = slider->GetChannelRect();

    // A press beside the thumb moves it a page toward the point.
    mouse.MouseMove(slider->ClientToScreen(wxPoint(channel.GetRight() - 10, channel.y + 2)));
    PumpFor(20);
    mouse.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return releases == 1; }));
    EXPECT_EQ(slider->GetPos(), 20);
    // The hook saw 0, which proves it ran before the page step.
    EXPECT_EQ(slider->m_posAtPress, std::vector<int>{0});

    // Dragging the thumb to the channel's right end reaches the maximum.
    const wxRect thumb = slider->GetThumbRect();
    // Pressing on the thumb's centre starts a drag instead of a page step.
    mouse.MouseMove(slider->ClientToScreen(thumb.GetPosition() + wxSize(thumb.width / 2, thumb.height / 2)));
    PumpFor(20);
    mouse.MouseDown();
    PumpFor(20);
    EXPECT_TRUE(slider->IsDragging());
    // The pointer goes 30 pixels past the channel end, and the position clamps to the maximum,
    // 100.
    mouse.MouseMove(slider->ClientToScreen(wxPoint(channel.GetRight() + 30, channel.y)));
    PumpFor(20);
    mouse.MouseUp();
    EXPECT_TRUE(PumpUntil([&] { return releases == 2; }));
    EXPECT_EQ(slider->GetPos(), 100);
    EXPECT_FALSE(slider->IsDragging());
    // At least the page press and the drag each raise a change event.
    EXPECT_GE(changes, 2);

    // The keys run in sequence from 100: LEFT gives 99, HOME gives 0, RIGHT gives 1, PAGEDOWN
    // gives 1 + 20 = 21, END gives 100, and PAGEUP gives 100 - 20 = 80.
    const std::pair<int, int> keys[] = {{WXK_LEFT, 99},     {WXK_HOME, 0},  {WXK_RIGHT, 1},
                                        {WXK_PAGEDOWN, 21}, {WXK_END, 100}, {WXK_PAGEUP, 80}};
    for (auto [key, pos] : keys) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        slider->ProcessWindowEvent(event);
        EXPECT_EQ(slider->GetPos(), pos) << key;
    }
    EXPECT_EQ(releases, 2); // keys move the thumb without a release notice

    // The bounds are swapped to 0..10, and the position 80 clamps to 10.
    slider->SetRange(10, 0); // reversed bounds are taken in order
    EXPECT_EQ(slider->GetRangeMin(), 0);
    EXPECT_EQ(slider->GetRangeMax(), 10);
    EXPECT_EQ(slider->GetPos(), 10);
    slider->SetPos(-4);
    EXPECT_EQ(slider->GetPos(), 0);
    slider->SetRange(0, 0); // an empty range keeps the thumb at its left end
    // With a zero-width range, the thumb centre sits on the channel's start.
    EXPECT_EQ(slider->GetThumbRect().x + slider->GetThumbRect().width / 2, slider->GetChannelRect().x);
}

TEST(Progress, PositionStaysInTheRange) {
    TestDialog dialog;
    auto* bar = new CProgressCtrlEx(dialog.get(), 1062, wxPoint(10, 10), wxSize(200, 15));
    EXPECT_EQ(bar->GetRangeMax(), 100);
    // SetPos returns the previous position, 0 and then 40, and 140 clamps to the maximum, 100.
    EXPECT_EQ(bar->SetPos(40), 0);
    EXPECT_EQ(bar->SetPos(140), 40);
    EXPECT_EQ(bar->GetPos(), 100);
    bar->SetPos(-3);
    EXPECT_EQ(bar->GetPos(), 0);
    // The reversed range becomes 10..50, and the position 0 is raised to 10.
    bar->SetRange(50, 10);
    EXPECT_EQ(bar->GetRangeMin(), 10);
    EXPECT_EQ(bar->GetPos(), 10);
}
