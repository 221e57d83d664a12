// The link label: hover colour and underline, hand cursor, tooltip, sizing to its text and
// opening only web addresses, through a stand-in "xdg-open" in the test's application folder.
#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include "gui_helpers.h"
#include "link_label.h"
#include "test_support.h"

namespace {
// A stand-in for the desktop's opener that records each argument on a line of its own.
void InstallFakeOpener(const TempDir& dir) {
    WriteScript(dir / "xdg-open", "for a; do printf '%s\\n' \"$a\"; done >> \"$(dirname \"$0\")/opened.txt\"\n");
}

std::string Opened(const TempDir& dir) {
    return ReadBytes(dir / "opened.txt");
}
} // namespace

TEST(LinkLabel, OpensOnlyWebAddressesAsOneArgument) {
    TempDir dir;
    ScopedAppFolder folder(dir.Path());
    InstallFakeOpener(dir);
    TestDialog dialog;

    // An address as the label's text, and none of its own: the text is the address and the tooltip.
    auto* label = new CLinkLabel(dialog.get(), wxID_ANY, "https://clipshift.example.com/a b?x=$HOME&y=\"q\"",
                                 wxPoint(10, 10), wxSize(50, 20));
    EXPECT_EQ(label->GetTarget(), label->GetLabel());
    EXPECT_EQ(label->GetToolTipText(), label->GetLabel());
    EXPECT_TRUE(label->GetCursor().IsOk());
    // A blank in the address: refused, nothing started, not visited.
    label->OnClicked();
    EXPECT_FALSE(label->IsVisited());

    label->SetTarget("https://clipshift.example.com/?q=$HOME&n=\"x\";rm");
    label->OnClicked();
    EXPECT_TRUE(label->IsVisited());
    EXPECT_EQ(label->CurrentTextColour(), wxColour(85, 26, 139));
    ASSERT_TRUE(PumpUntil([&] { return !Opened(dir).empty(); }, 5000));
    EXPECT_EQ(Opened(dir), "https://clipshift.example.com/?q=$HOME&n=\"x\";rm\n");

    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "--help", "http://",
                                "mailto:a@b.c", "ftp://example.com/", "/usr/bin/xterm"}) {
        CLinkLabel::OpenUrl(refused, 5);
        EXPECT_LT(CLinkLabel::OpenUrl(refused, 5), 33) << refused;
    }
    PumpFor(200);
    EXPECT_EQ(Opened(dir), "https://clipshift.example.com/?q=$HOME&n=\"x\";rm\n");
}

TEST(LinkLabel, FitsItsTextKeepingTheAlignedEdge) {
    TestDialog dialog;
    auto* left = new CLinkLabel(dialog.get(), wxID_ANY, "Zarvo Soft", wxPoint(10, 10), wxSize(300, 20));
    auto* right =
        new CLinkLabel(dialog.get(), wxID_ANY, "Zarvo Soft", wxPoint(10, 40), wxSize(300, 20), wxALIGN_RIGHT);
    auto* centre = new CLinkLabel(dialog.get(), wxID_ANY, "Zarvo Soft", wxPoint(10, 70), wxSize(300, 20),
                                  wxALIGN_CENTRE_HORIZONTAL);
    const int width = left->GetSize().x;
    EXPECT_LT(width, 300);
    EXPECT_GT(width, 20);
    EXPECT_EQ(left->GetPosition().x, 10);
    EXPECT_EQ(right->GetRect().GetRight(), 309);
    EXPECT_EQ(right->GetSize().x, width);
    EXPECT_NEAR(centre->GetRect().x + centre->GetSize().x / 2.0, 160, 1);
}

TEST(LinkLabel, HoverColourAndUnderlineFollowTheMouseOnScreen) {
    TestDialog dialog;
    auto* label = new CLinkLabel(dialog.get(), wxID_ANY, "https://clipshift.example.com/", wxPoint(20, 20));
    // A second child, so the dialog does not stretch its only child over its whole face.
    new wxWindow(dialog.get(), wxID_ANY, wxPoint(400, 20), wxSize(10, 10));
    PumpFor(100);
    wxUIActionSimulator mouse;
    mouse.MouseMove(dialog->ClientToScreen(wxPoint(300, 300)));
    PumpFor(100);
    EXPECT_FALSE(label->IsHot());
    EXPECT_FALSE(label->GetFont().GetUnderlined());
    EXPECT_EQ(label->CurrentTextColour(), wxColour(0, 0, 238));

    mouse.MouseMove(label->GetScreenRect().GetPosition() + wxPoint(5, 5));
    ASSERT_TRUE(PumpUntil([&] { return label->IsHot(); }, 2000));
    EXPECT_TRUE(label->GetFont().GetUnderlined());
    EXPECT_EQ(label->CurrentTextColour(), wxColour(255, 0, 0));
    const wxBitmap hot = CaptureWindow(label);
    bool redText = false;
    for (int x = 0; x < hot.GetWidth() && !redText; ++x)
        for (int y = 0; y < hot.GetHeight() && !redText; ++y)
            redText = NearColour(PixelAt(hot, wxPoint(x, y)), *wxRED, 60);
    EXPECT_TRUE(redText);

    // The hover timer notices the pointer has gone.
    mouse.MouseMove(dialog->ClientToScreen(wxPoint(300, 300)));
    ASSERT_TRUE(PumpUntil([&] { return !label->IsHot(); }, 2000));
    EXPECT_FALSE(label->GetFont().GetUnderlined());

    // Underline mode 1 keeps the underline without the mouse.
    label->SetUnderlineMode(1);
    EXPECT_TRUE(label->GetFont().GetUnderlined());
}
