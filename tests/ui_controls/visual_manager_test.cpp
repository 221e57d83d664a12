// The visual manager: the look table, storing the look, and every drawn control following a change.
#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/statbmp.h>

#include "command_ids.h"
#include "gui_helpers.h"
#include "image_button.h"
#include "images.h"
#include "list_ctrl_ex.h"
#include "menu_bar.h"
#include "menus.h"
#include "progress_ctrl_ex.h"
#include "registry.h"
#include "slider_ctrl_ex.h"
#include "static_ex.h"
#include "status_bar_ex.h"
#include "test_support.h"
#include "time_span_ctrl.h"
#include "visual_manager.h"

namespace {
// Restores the default painting after each test: the manager is the program's one.
class LookTest : public testing::Test {
  protected:
    // CVisualManager::Get() returns one shared manager. Without this reset, a look set by one test
    // would carry into the next.
    void TearDown() override { CVisualManager::Get().ResetLook(); }
};
} // namespace

TEST(LookTable, HoldsTheTenLooksWithTheirManagersAndMenuTexts) {
    auto table = GetLookTable();
    ASSERT_EQ(table.size(), 10u);
    // The ten command ids must run consecutively from ID_VIEW_APPLOOK_FIRST in table order.
    for (size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i].commandId, ID_VIEW_APPLOOK_FIRST + int(i));
    // The look items of menu 128 name their looks.
    std::unique_ptr<wxMenu> menu = LoadMenuResource(IDR_MAINMENU);
    int items = 0;
    for (const LookDef& look : table) {
        wxMenuItem* item = menu->FindItem(ToWxId(look.commandId));
        if (!item) continue;
        ++items;
        EXPECT_EQ(GetMenuItemText(item), wxString::FromUTF8(look.name));
        EXPECT_TRUE(look.ticked);
    }
    // Only seven looks have an item in the main menu. Each found item must show its look's name
    // and have ticked set.
    EXPECT_EQ(items, 7);
    EXPECT_FALSE(FindLook(ID_VIEW_APPLOOK_VS2005)->ticked);
    EXPECT_FALSE(FindLook(ID_VIEW_APPLOOK_VS2008)->ticked);
    EXPECT_TRUE(FindLook(ID_VIEW_APPLOOK_WIN_XP)->ticked);
    // Each pair is a command id and the office2007Style value its table entry must hold.
    const std::pair<int, int> styles[] = {{32838, 0}, {32839, 1}, {32840, 3}, {32841, 2}, {32833, -1}};
    for (auto [id, style] : styles)
        EXPECT_EQ(FindLook(id)->office2007Style, style);
    EXPECT_STREQ(FindLook(32836)->manager, "CBCGPWinXPVisualManager");
    // Every look has a palette of its own.
    for (const LookDef& a : table)
        for (const LookDef& b : table)
            if (a.commandId < b.commandId) {
                const LookPalette& pa = GetLookPalette(a.commandId);
                const LookPalette& pb = GetLookPalette(b.commandId);
                EXPECT_TRUE(pa.face != pb.face || pa.menuBarTop != pb.menuBarTop ||
                            pa.menuHotTop != pb.menuHotTop)
                    << a.commandId << " " << b.commandId;
            }
}

TEST_F(LookTest, LookOutsideTheTableSelectsNothing) {
    CVisualManager& manager = CVisualManager::Get();
    // Before any SetLook, the look is 0 and the palette face matches ID_VIEW_APPLOOK_2000's.
    EXPECT_EQ(manager.GetLook(), 0);
    for (int id : {0, -1, 32832, 32843, 57665, 12345}) {
        EXPECT_FALSE(manager.SetLook(id)) << id;
        EXPECT_EQ(manager.GetLook(), 0);
        EXPECT_EQ(manager.Palette().face, GetLookPalette(ID_VIEW_APPLOOK_2000).face);
    }
    EXPECT_TRUE(manager.SetLook(ID_VIEW_APPLOOK_2007_BLACK));
    // A refused id leaves the look chosen before it in place.
    EXPECT_FALSE(manager.SetLook(ID_VIEW_APPLOOK_LAST + 1));
    EXPECT_EQ(manager.GetLook(), ID_VIEW_APPLOOK_2007_BLACK);
    EXPECT_EQ(manager.Palette().menuBarTop, GetLookPalette(ID_VIEW_APPLOOK_2007_BLACK).menuBarTop);
}

TEST(LookStore, StoredLookIsReadBackAndTheBlueStyleIsTheDefault) {
    TempDir folder;
    // The store is redirected to a temporary folder and cleared again at the end. The checks are
    // EXPECTs, so that reset still runs when one fails.
    SetRegistryFolderForTesting(folder.Path());
    SetRegistryKey(kRegistryKey);
    // With an empty store, the default is ID_VIEW_APPLOOK_2007_BLUE.
    EXPECT_EQ(CVisualManager::LoadStoredLook(), ID_VIEW_APPLOOK_2007_BLUE); // first start: nothing stored
    EXPECT_TRUE(CVisualManager::StoreLook(ID_VIEW_APPLOOK_2007_BLACK));
    EXPECT_TRUE(wxFileName::FileExists(GetRegistryFile()));
    EXPECT_EQ(CVisualManager::LoadStoredLook(), ID_VIEW_APPLOOK_2007_BLACK);
    // The look is stored as "ApplicationLook" under "Settings".
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), ID_VIEW_APPLOOK_2007_BLACK);
    // A value outside the table is written back unchanged.
    EXPECT_TRUE(CVisualManager::StoreLook(40000));
    EXPECT_EQ(CVisualManager::LoadStoredLook(), 40000);
    SetRegistryFolderForTesting(wxString());
}

TEST_F(LookTest, EveryDrawnControlFollowsTheLookAtOnceOnScreen) {
    TestDialog dialog(wxSize(420, 260));
    wxWindow* parent = dialog.get();
    // The dialog and the panel are registered for the background role. The menu bar, label, status
    // bar and progress bar are expected to follow the look without registration.
    CVisualManager::Get().Register(parent, LookRole::Background);
    auto* bar = new CMenuBarCtrl(parent, wxID_ANY, wxPoint(0, 0), wxSize(420, 25));
    bar->LoadMenu(*LoadMenuResource(IDR_MAINMENU));
    auto* label = new CStaticEx(parent, 1182, "00:00:00 / 00:00:00", wxPoint(10, 40), wxSize(200, 20));
    auto* status = new CStatusBarEx(parent, wxID_ANY, wxPoint(0, 240), wxSize(420, 20));
    const int indicators[] = {106, 104, 102, 103};
    status->SetIndicators(indicators, 4);
    status->SetPaneStyle(1, CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    auto* progress = new CProgressCtrlEx(parent, 1062, wxPoint(10, 80), wxSize(200, 15));
    progress->SetPos(50);
    auto* panel = new wxPanel(parent, wxID_ANY, wxPoint(300, 40), wxSize(100, 100));
    CVisualManager::Get().Register(panel, LookRole::Background);
    PumpFor(50);

    // For each look, the whole dialog is captured once and pixels are sampled inside each control.
    for (int look : {ID_VIEW_APPLOOK_2007_BLUE, ID_VIEW_APPLOOK_2007_BLACK, ID_VIEW_APPLOOK_XP}) {
        SCOPED_TRACE(look);
        ASSERT_TRUE(CVisualManager::Get().SetLook(look));
        const LookPalette& p = GetLookPalette(look);
        const wxBitmap shot = CaptureWindow(parent);
        // at() turns a point inside a control into dialog coordinates by adding the control's
        // position.
        const auto at = [&](wxWindow* w, int x, int y) {
            return PixelAt(shot, w->GetPosition() + wxSize(x, y));
        };
        // This samples near the right end of the menu bar's top row, with a tolerance of 16.
        EXPECT_TRUE(NearColour(at(bar, 410, 1), p.menuBarTop, 16))
            << at(bar, 410, 1).GetAsString().utf8_string();
        EXPECT_TRUE(NearColour(at(label, 195, 10), p.face));
        EXPECT_TRUE(NearColour(at(panel, 50, 50), p.face));
        // The point (250, 150) lies in no control, so it shows the dialog's own background.
        EXPECT_TRUE(NearColour(PixelAt(shot, wxPoint(250, 150)), p.face)); // the dialog's own background
        // At 50%, x = 5 lies in the filled part and x = 190 in the unfilled back. The filled part
        // gets a tolerance of 60 because it is drawn from a top colour.
        EXPECT_TRUE(NearColour(at(progress, 5, 7), p.progressBarTop, 60));
        EXPECT_TRUE(NearColour(at(progress, 190, 7), p.progressBack));
        // The middle row of the 20-pixel bar is compared with the average of the gradient's two
        // ends.
        const wxColour statusMid((p.statusTop.Red() + p.statusBottom.Red()) / 2,
                                 (p.statusTop.Green() + p.statusBottom.Green()) / 2,
                                 (p.statusTop.Blue() + p.statusBottom.Blue()) / 2);
        EXPECT_TRUE(NearColour(at(status, 300, 10), statusMid, 20));
    }
    // A registered window that is gone is forgotten.
    panel->Destroy();
    PumpFor(10);
    EXPECT_TRUE(CVisualManager::Get().SetLook(ID_VIEW_APPLOOK_2003));
}

// Renders the controls in four looks for the design notes when CORVANE_SCREENSHOT_DIR is set, and
// checks that each picture saved is the dialog in its look.
TEST_F(LookTest, ScreenshotOnScreen) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    // An unset or empty variable skips the test instead of failing it.
    if (!folder || !*folder) GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    TestDialog dialog(wxSize(560, 330));
    wxWindow* parent = dialog.get();
    CVisualManager::Get().Register(parent, LookRole::Background);
    auto* bar = new CMenuBarCtrl(parent, wxID_ANY, wxPoint(0, 0), wxSize(560, 25));
    bar->LoadMenu(*LoadMenuResource(IDR_MAINMENU));
    const int pairs[][2] = {{144, 145}, {146, 147}, {148, 149}, {150, 151}, {152, 153}};
    const char* texts[] = {"Add File", "Delete", "Property", "Task Info", "Exit"};
    for (int i = 0; i < 5; ++i) {
        auto* button = new CImageButton(parent, wxID_ANY, texts[i], wxPoint(10 + 93 * i, 28), wxSize(90, 74));
        button->SetImage(pairs[i][0], pairs[i][1]);
        button->SetImageOnTop(true);
    }
    auto* list = new CListCtrlEx(parent, 1047, wxPoint(10, 108), wxSize(330, 110));
    for (const char* title : {"Name", "Size", "Folder", "Status"})
        list->AppendColumn(title, wxLIST_FORMAT_LEFT, 80);
    for (int i = 0; i < 3; ++i) {
        list->InsertItem(i, wxString::Format("clip%d.avi", i + 1));
        list->SetItem(i, 1, wxString::Format("%dKB", 120 * (i + 1)));
        list->SetItem(i, 3, i == 0 ? "Completed" : "");
    }
    list->SetRowColors(0, 0x008000, CListCtrlEx::kKeepColor);
    list->CreateProgress(3);
    // The progress fields are set directly so that row 1 shows a bar at 45. UpdateProgress then
    // draws it once the dialog has been pumped.
    list->m_nProgressItem = 1;
    list->m_bProgressActive = 1;
    list->m_nProgressPos = 45;
    auto* preview = new wxPanel(parent, 1177, wxPoint(350, 108), wxSize(200, 110));
    preview->SetBackgroundColour(*wxBLACK);
    new wxStaticBitmap(preview, wxID_ANY, LoadBitmapResource(IDB_PREVIEW_IDLE), wxPoint(20, -5));
    auto* slider = new CSliderCtrlEx(parent, 1185, wxPoint(350, 220), wxSize(200, 22));
    slider->SetRange(0, 100);
    slider->SetPos(30);
    const int small[][2] = {{163, 164}, {165, 166}, {167, 168}, {169, 170}, {171, 172}};
    for (int i = 0; i < 5; ++i) {
        auto* button = new CImageButton(parent, wxID_ANY, "", wxPoint(350 + 22 * i, 245), wxSize(20, 20));
        button->SetImage(small[i][0], small[i][1]);
        button->SetFlatStyle(CImageButton::BUTTONSTYLE_NOBORDERS);
    }
    auto* start = new CTimeSpanCtrl(parent, 1014, wxPoint(465, 243), wxSize(88, 26));
    start->SetTotalSeconds(75);
    new CStaticEx(parent, 1182, "00:00:30 / 00:01:40", wxPoint(10, 225), wxSize(160, 18));
    auto* progress = new CProgressCtrlEx(parent, 1062, wxPoint(10, 250), wxSize(330, 15));
    progress->SetPos(62);
    auto* status = new CStatusBarEx(parent, ToWxId(0xE801), wxPoint(0, 310), wxSize(560, 20));
    const int indicators[] = {106, 104, 102, 103};
    status->SetIndicators(indicators, 4);
    status->SetPaneStyle(0, CStatusBarEx::SBPS_NOBORDERS);
    status->SetPaneStyle(1, CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    status->SetPaneText(1, "Ready");
    status->SetPaneText(2, "3");
    status->SetPaneText(3, "1");
    PumpFor(100);
    list->UpdateProgress();
    for (int look : {ID_VIEW_APPLOOK_2007_BLUE, ID_VIEW_APPLOOK_2007_BLACK, ID_VIEW_APPLOOK_2003,
                     ID_VIEW_APPLOOK_2000}) {
        SCOPED_TRACE(look);
        ASSERT_TRUE(CVisualManager::Get().SetLook(look));
        PumpFor(100);
        // Each picture is named by its look's command id, so the four files do not overwrite each
        // other.
        const wxString file = wxString::Format("%s/controls-%d.png", folder, look);
        ASSERT_TRUE(CaptureWindow(parent).SaveFile(file, wxBITMAP_TYPE_PNG)) << file;
        // What was written is the whole dialog, drawn in the look: its background, the status bar.
        const wxImage saved(file, wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(saved.IsOk()) << file;
        const wxBitmap shot(saved);
        EXPECT_EQ(shot.GetSize(), parent->GetClientSize());
        const LookPalette& p = GetLookPalette(look);
        // The point (555, 290) lies right of every control and above the status bar, so it must be
        // the background face colour.
        EXPECT_TRUE(NearColour(PixelAt(shot, wxPoint(555, 290)), p.face));
        const wxColour statusMid((p.statusTop.Red() + p.statusBottom.Red()) / 2,
                                 (p.statusTop.Green() + p.statusBottom.Green()) / 2,
                                 (p.statusTop.Blue() + p.statusBottom.Blue()) / 2);
        EXPECT_TRUE(NearColour(PixelAt(shot, status->GetPosition() + wxSize(300, 10)), statusMid, 20));
    }
}
