// Our images and the image button: every picture at its size, clicks, hover, disabled, tooltip.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "command_ids.h"
#include "gui_helpers.h"
#include "image_button.h"
#include "images.h"

// Each pair names a normal image at `first` and its hot image at first + 1, both of the given size
// and with alpha; for example, {144, {48, 47}} checks ids 144 and 145 at 48 by 47. The ids
// gathered in table order must equal GetPngResourceIds exactly, order included.
TEST(Images, EveryButtonImageLoadsAtItsSize) {
    struct Pair {
        int first;
        wxSize size;
    } const pairs[] = {
        {144, {48, 47}}, {146, {48, 48}}, {148, {48, 48}}, {150, {48, 48}}, {152, {48, 48}},
        {154, {88, 72}}, {156, {88, 72}}, {158, {88, 72}}, {163, {11, 11}}, {165, {8, 9}},
        {167, {8, 9}},   {169, {11, 11}}, {171, {11, 11}},
    };
    std::vector<int> ids;
    for (const Pair& pair : pairs)
        for (int id : {pair.first, pair.first + 1}) {
            ids.push_back(id);
            const wxBitmap image = LoadPngResource(id);
            ASSERT_TRUE(image.IsOk()) << id;
            EXPECT_EQ(image.GetSize(), pair.size) << id;
            EXPECT_TRUE(image.ConvertToImage().HasAlpha()) << id;
        }
    EXPECT_EQ(GetPngResourceIds(), ids);
    // The normal and hot images of a pair differ.
    for (const Pair& pair : pairs) {
        const wxImage normal = LoadPngResource(pair.first).ConvertToImage();
        const wxImage hot = LoadPngResource(pair.first + 1).ConvertToImage();
        // wxImage data holds three RGB bytes per pixel and keeps alpha apart, so this compares
        // colour only; two images that differ only in alpha would count as equal.
        EXPECT_NE(0, memcmp(normal.GetData(), hot.GetData(), size_t(pair.size.x) * pair.size.y * 3))
            << pair.first;
    }
    // Ids just outside the table must fail to load: 143 below the first, 160 to 162 between 159
    // and 163, and 173 past 172.
    for (int id : {0, 128, 131, 143, 160, 161, 162, 173, -1})
        EXPECT_FALSE(LoadPngResource(id).IsOk()) << id;
}

// The main icon bundle holds exactly three icons, at 16, 32 and 48 pixels, and the single icon of
// that id is 48 wide. Unknown ids give an invalid icon or bitmap, or an empty bundle.
TEST(Images, IconAndIdlePicture) {
    const wxIconBundle bundle = LoadIconBundleResource(IDR_MAINFRAME);
    ASSERT_EQ(bundle.GetIconCount(), 3u);
    for (int size : {16, 32, 48})
        EXPECT_TRUE(bundle.GetIconOfExactSize(wxSize(size, size)).IsOk()) << size;
    const wxIcon icon = LoadIconResource(IDR_MAINFRAME);
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 48);
    EXPECT_FALSE(LoadIconResource(129).IsOk());
    EXPECT_TRUE(LoadIconBundleResource(1).IsEmpty());
    EXPECT_TRUE(LoadBitmapResource(IDB_PREVIEW_IDLE).IsOk());
    EXPECT_FALSE(LoadBitmapResource(132).IsOk());
}

namespace {
// Each test gets a fresh 300 by 200 dialog, built with the fixture before SetUp, and a 90 by 74
// button at (40, 40) that the dialog owns. Every wxEVT_BUTTON that reaches the dialog appends its
// id to m_clicks.
class ButtonTest : public testing::Test {
  protected:
    void SetUp() override {
        m_button = new CImageButton(m_dialog.get(), ToWxId(ID_EDIT_DELETE), "Delete", wxPoint(40, 40),
                                    wxSize(90, 74));
        ASSERT_TRUE(m_button->SetImage(IDB_DELETE, IDB_DELETE_HOT));
        m_button->SetImageOnTop(true);
        m_dialog->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { m_clicks.push_back(event.GetId()); });
        PumpFor(30);
    }
    // Feeds a synthetic mouse event straight into the button's handlers at a point in the button's
    // client coordinates, without moving the real pointer.
    void Mouse(wxEventType type, const wxPoint& point) {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(m_button);
        m_button->ProcessWindowEvent(event);
    }
    TestDialog m_dialog{wxSize(300, 200)};
    CImageButton* m_button = nullptr;
    std::vector<int> m_clicks;
};

// True when no pixel of `shot` inside `rect` has a colour: the image is greyed.
bool AllGrey(const wxBitmap& shot, const wxRect& rect) {
    const wxImage image = shot.ConvertToImage();
    for (int y = rect.y; y < rect.GetBottom(); ++y)
        for (int x = rect.x; x < rect.GetRight(); ++x) {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            // A pixel counts as coloured when its channels spread by more than 40: (200, 150, 150)
            // spreads 50 and fails the check, while (120, 110, 100) spreads 20 and passes.
            if (std::max({r, g, b}) - std::min({r, g, b}) > 40) return false;
        }
    return true;
}
} // namespace

// Hovering at (45, 30), inside the button, must light it and change the corner pixel, and a real
// click then sends exactly the delete command's wx id. Moving to (250, 180) in the dialog, past
// the button's right and bottom edges, must unlight it.
TEST_F(ButtonTest, RealClickOnScreenSendsTheIdAndHoverShowsTheHotImage) {
    const wxBitmap before = CaptureWindow(m_button);
    wxUIActionSimulator mouse;
    mouse.MouseMove(m_button->ClientToScreen(wxPoint(45, 30)));
    EXPECT_TRUE(PumpUntil([&] { return m_button->IsHighlighted(); }));
    const wxBitmap hover = CaptureWindow(m_button);
    EXPECT_NE(PixelAt(before, wxPoint(2, 2)), PixelAt(hover, wxPoint(2, 2))); // the highlight
    mouse.MouseClick();
    EXPECT_TRUE(PumpUntil([&] { return !m_clicks.empty(); }));
    EXPECT_EQ(m_clicks, std::vector<int>{ToWxId(ID_EDIT_DELETE)});
    EXPECT_EQ(FromWxId(m_clicks.front()), ID_EDIT_DELETE);
    mouse.MouseMove(m_dialog->ClientToScreen(wxPoint(250, 180)));
    EXPECT_TRUE(PumpUntil([&] { return !m_button->IsHighlighted(); }));
}

TEST_F(ButtonTest, AfterAModalWindowOrABusySpellItIsLitOnlyWithThePointerOverItOnScreen) {
    // The click opens a modal window and the pointer goes into it, which then closes with the
    // pointer there or after it came back; or the click makes the window busy (disabled) while
    // the pointer leaves, as a run does.
    struct Case {
        const char* name;
        bool modal;
        bool backOverButton;
    };
    const Case cases[] = {
        {"modal, pointer left", true, false},
        {"modal, pointer back", true, true},
        {"busy window, pointer left", false, false},
    };
    wxUIActionSimulator mouse;
    const wxPoint overButton = m_button->ClientToScreen(wxPoint(45, 30));
    const wxPoint away = m_dialog->GetScreenRect().GetTopRight() + wxPoint(120, 80);
    const Case* current = nullptr;
    // Skip keeps the event travelling so the fixture's own handler still records the click in
    // m_clicks.
    m_dialog->Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
        event.Skip();
        auto whileOpen = [&] {
            mouse.MouseMove(away);
            PumpFor(150);
            if (current->backOverButton) {
                mouse.MouseMove(overButton);
                PumpFor(150);
            }
        };
        if (!current->modal) {
            m_dialog->Disable();
            whileOpen();
            m_dialog->Enable();
            return;
        }
        // The modal is 200 by 150 and placed at away minus (100, 75), so `away` is its centre and
        // the pointer lands inside it.
        wxDialog modal(m_dialog.get(), wxID_ANY, "Modal", away - wxPoint(100, 75), wxSize(200, 150));
        // CallAfter runs once ShowModal's loop is dispatching, so the pointer moves while the
        // modal is open, and EndModal then lets ShowModal return.
        wxTheApp->CallAfter([&] {
            whileOpen();
            modal.EndModal(wxID_OK);
        });
        modal.ShowModal();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        mouse.MouseMove(overButton);
        ASSERT_TRUE(PumpUntil([&] { return m_button->IsHighlighted(); }));
        mouse.MouseClick();
        ASSERT_TRUE(PumpUntil([&] { return !m_clicks.empty(); }));
        m_clicks.clear();
        PumpFor(150);
        // After each case the button is lit only when the pointer ended over it, and it is never
        // left pressed.
        EXPECT_EQ(m_button->IsHighlighted(), c.backOverButton);
        EXPECT_FALSE(m_button->IsPressed());
    }
}

// Releasing at (200, 10), beyond the 90-pixel width, cancels the press, while a release inside
// clicks once. A Space key-down clicks again, and once the button is disabled, no mouse press,
// Space or Click() adds to those two clicks.
TEST_F(ButtonTest, PressesCountOnlyWhenReleasedOverTheEnabledButton) {
    Mouse(wxEVT_LEFT_DOWN, {10, 10});
    EXPECT_TRUE(m_button->IsPressed());
    Mouse(wxEVT_LEFT_UP, {200, 10}); // let go elsewhere: no click
    EXPECT_TRUE(m_clicks.empty());
    Mouse(wxEVT_LEFT_DOWN, {10, 10});
    Mouse(wxEVT_LEFT_UP, {12, 12});
    EXPECT_EQ(m_clicks.size(), 1u);

    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    m_button->ProcessWindowEvent(space);
    EXPECT_EQ(m_clicks.size(), 2u);

    m_button->Enable(false);
    Mouse(wxEVT_LEFT_DOWN, {10, 10});
    Mouse(wxEVT_LEFT_UP, {12, 12});
    m_button->ProcessWindowEvent(space);
    m_button->Click();
    EXPECT_EQ(m_clicks.size(), 2u);
}

TEST_F(ButtonTest, DisabledButtonGreysItsImageOnScreen) {
    m_button->SetLabel("");
    const wxSize image = m_button->GetImage().GetSize();
    // The rectangle centres the image in the 90 by 74 button; a 48 by 48 image would start at (21,
    // 13).
    const wxRect imageRect((90 - image.x) / 2, (74 - image.y) / 2, image.x, image.y);
    EXPECT_FALSE(AllGrey(CaptureWindow(m_button), imageRect));
    m_button->Enable(false);
    EXPECT_TRUE(AllGrey(CaptureWindow(m_button), imageRect));
    m_button->Enable(true);
    EXPECT_FALSE(AllGrey(CaptureWindow(m_button), imageRect));
}

TEST_F(ButtonTest, TooltipTextAndStyles) {
    m_button->SetTooltip("Play the file");
    ASSERT_TRUE(m_button->GetToolTip());
    EXPECT_EQ(m_button->GetToolTipText(), "Play the file");
    // Empty text removes the tooltip instead of leaving an empty one.
    m_button->SetTooltip("");
    EXPECT_FALSE(m_button->GetToolTip());
    // The image above the text makes the button taller than the image alone; without text it
    // fits the image.
    const wxSize withText = m_button->GetBestSize();
    EXPECT_GT(withText.y, 48 + 8);
    m_button->SetLabel("");
    EXPECT_LT(m_button->GetBestSize().y, withText.y);
    m_button->SetFlatStyle(CImageButton::BUTTONSTYLE_NOBORDERS);
    EXPECT_EQ(m_button->GetFlatStyle(), CImageButton::BUTTONSTYLE_NOBORDERS);
    // An unknown image leaves the button without one, and it still works.
    EXPECT_FALSE(m_button->SetImage(999, 145));
    EXPECT_FALSE(m_button->GetImage().IsOk());
    m_button->Click();
    EXPECT_EQ(m_clicks.size(), 1u);
}
