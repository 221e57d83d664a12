// The main window's controls from template 102 and their places for a client size.
#include "dialog_fixture.h"

#include "about_dlg.h"
#include "list_ctrl_ex.h"
#include "main_dialog_template.h"
#include "menu_bar.h"
#include "option_page_dlg.h"
#include "personal_set_dlg.h"
#include "profile_list.h"
#include "startup.h"
#include "status_bar_ex.h"

#include <glib.h>
#include <set>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dir.h>
#include <wx/propgrid/manager.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

namespace {
struct Expected {
    const char* name;
    wxWindow* window;
    wxRect rect;
};

// Where the layout puts every shown control for client size cx × cy with the preview pane on.
// The two labels' column is 80 pixels, or wider when a label's text needs it (layout of texts
// below); the edits start after it and keep their right ends.
std::vector<Expected> ExpectedPlaces(CCorvaneDlg* d, int cx, int cy) {
    const int h = cx / 2;
    const int labels = d->m_stcDestination->GetSize().x;
    EXPECT_GE(labels, 80);
    return {
        {"menu bar", d->m_wndMenuBar, {0, 0, cx, 25}},
        {"Add File", d->m_btnAddFile, {15, 26, 90, 74}},
        {"Delete", d->m_btnDelete, {108, 26, 90, 74}},
        {"Property", d->m_btnProperty, {201, 26, 90, 74}},
        {"Task Info", d->m_btnTaskInfo, {294, 26, 90, 74}},
        {"Exit", d->m_btnExit, {387, 26, 90, 74}},
        {"upper line", d->GetDlgItem(1207), {0, 103, cx, 2}},
        {"lower line", d->m_stcLine, {0, cy - 110, cx, 2}},
        {"Profile:", d->GetDlgItem(1048), {10, cy - 97, labels, 22}},
        {"Detail", d->m_btnDetail, {cx - 400, cy - 99, 60, 20}},
        {"Destination:", d->m_stcDestination, {10, cy - 68, labels, 22}},
        {"destination edit", d->m_edDestination, {10 + labels, cy - 71, cx - 350 - labels, 22}},
        {"progress", d->m_wndProgress, {7, cy - 41, cx - 344, 15}},
        {"Convert Selected", d->m_btnConvertSelected, {cx - 286, cy - 99, 90, 76}},
        {"Convert All", d->m_btnConvertAll, {cx - 191, cy - 99, 90, 76}},
        {"Stop Convert", d->m_btnStopConvert, {cx - 96, cy - 99, 90, 76}},
        {"status bar", d->m_wndStatusBar, {0, cy - 20, cx, 20}},
        {"task list", d->m_wndTaskList, {4, 108, h - 6, cy - 230}},
        {"preview", d->m_wndPreview, {h + 2, 108, h - 6, cy - 300}},
        {"seek slider", d->m_wndSeekSlider, {h + 5, cy - 174, h - 8, 25}},
        {"time label", d->m_stcTime, {cx - 130, cy - 185, 120, 15}},
        {"Play", d->m_btnPlay, {h + 5, cy - 145, 25, 22}},
        {"Pause", d->m_btnPause, {h + 33, cy - 145, 25, 22}},
        {"Stop", d->m_btnStop, {h + 61, cy - 145, 25, 22}},
        {"Set Start", d->m_btnSetStart, {cx - 230, cy - 145, 25, 22}},
        {"start time", d->m_ctlStartTime, {cx - 200, cy - 145, 68, 22}},
        {"Set Stop", d->m_btnSetStop, {cx - 113, cy - 145, 25, 22}},
        {"stop time", d->m_ctlStopTime, {cx - 83, cy - 145, 68, 22}},
    };
}

void ExpectPlaces(CCorvaneDlg* d, int cx, int cy) {
    for (const Expected& e : ExpectedPlaces(d, cx, cy)) {
        ASSERT_TRUE(e.window) << e.name;
        EXPECT_EQ(e.window->GetRect(), e.rect) << e.name << " at " << cx << "x" << cy;
        EXPECT_TRUE(e.window->IsShown()) << e.name;
    }
    // The profile box keeps the height its font needs; place and width follow the table.
    const wxRect profile = d->m_cbProfile->GetRect();
    EXPECT_EQ(profile.GetPosition(), wxPoint(10 + d->m_stcDestination->GetSize().x, cy - 99));
    EXPECT_EQ(profile.GetRight(), cx - 405);
    EXPECT_GT(profile.height, 10);
}
} // namespace

TEST(MainDialogTemplate, HoldsTheFortyEightControlsOnce) {
    const DialogTemplateDef& tpl = GetMainDialogTemplate();
    EXPECT_EQ(tpl.id, 102);
    EXPECT_EQ(tpl.cx, 482);
    EXPECT_EQ(tpl.cy, 341);
    ASSERT_EQ(tpl.controls.size(), 48u);
    std::set<int> ids;
    for (const DialogControlDef& c : tpl.controls) EXPECT_TRUE(ids.insert(c.id).second) << c.id;
    // Spot checks of rows that the program relies on.
    const DialogControlDef* list = FindTemplateControl(tpl, 1047);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->kind, DlgControlKind::ListView);
    EXPECT_TRUE(list->style & kDlgNoSortHeader);
    const DialogControlDef* preview = FindTemplateControl(tpl, 1177);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->resource, 131);
    EXPECT_FALSE(FindTemplateControl(tpl, 1000)->shown);
    EXPECT_STREQ(FindTemplateControl(tpl, 1183)->text, "Set Start ");
    EXPECT_EQ(FindTemplateControl(tpl, 4242), nullptr);
}

TEST_F(MainDialogTest, ControlsTakeTheirPlacesAt800x600) {
    OpenDialog(wxSize(800, 600));
    ExpectPlaces(m_dlg, 800, 600);
}

TEST_F(MainDialogTest, MinimumSizeIs740x600AndTheLayoutHoldsThere) {
    OpenDialog(wxSize(800, 600));
    EXPECT_EQ(m_dlg->GetMinSize(), wxSize(740, 600));
    // Asking for less gives the minimum.
    m_dlg->SetSize(wxSize(500, 400));
    PumpFor(50);
    EXPECT_EQ(m_dlg->GetSize(), wxSize(740, 600));
    Resize(wxSize(740, 600));
    ExpectPlaces(m_dlg, 740, 600);
    // At the minimum the right-anchored buttons keep their distance to the right edge.
    EXPECT_EQ(740 - m_dlg->m_btnStopConvert->GetRect().GetRight() - 1, 6);
    EXPECT_EQ(m_dlg->m_cbProfile->GetRect().GetRight(), 740 - 405);
}

TEST_F(MainDialogTest, LayoutFollowsALargerWindowAndAnOddWidth) {
    OpenDialog(wxSize(800, 600));
    Resize(wxSize(1001, 733));
    ExpectPlaces(m_dlg, 1001, 733);
    // The half of an odd width is truncated.
    EXPECT_EQ(m_dlg->m_wndTaskList->GetRect(), wxRect(4, 108, 494, 733 - 230));
    EXPECT_EQ(m_dlg->m_wndPreview->GetRect().x, 502);
}

TEST_F(MainDialogTest, HiddenPreviewGivesTheListTheWholeWidth) {
    InstallAppData(m_dir.Path());
    StartApplication();
    g_SystemSettings.SetHidePreview(1);
    OpenDialog(wxSize(800, 600));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetRect(), wxRect(4, 108, 792, 370));
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_dlg->m_wndPreview, m_dlg->m_btnPlay, m_dlg->m_btnPause,
                                                        m_dlg->m_btnStop, m_dlg->m_btnSetStart, m_dlg->m_ctlStartTime,
                                                        m_dlg->m_btnSetStop, m_dlg->m_ctlStopTime, m_dlg->m_stcTime,
                                                        m_dlg->m_wndSeekSlider})
        EXPECT_FALSE(w->IsShown()) << w->GetId();
    g_SystemSettings.SetHidePreview(0);
    m_dlg->LayoutControls(800, 600);
    EXPECT_EQ(m_dlg->m_wndTaskList->GetRect(), wxRect(4, 108, 394, 370));
    EXPECT_TRUE(m_dlg->m_wndPreview->IsShown());
}

TEST_F(MainDialogTest, HiddenControlsAndThePropertyListNeverShow) {
    OpenDialog(wxSize(800, 600));
    const DialogTemplateDef& tpl = GetMainDialogTemplate();
    auto checkHidden = [&] {
        for (const DialogControlDef& c : tpl.controls) {
            if (c.shown) continue;
            wxWindow* w = m_dlg->GetDlgItem(c.id);
            ASSERT_TRUE(w) << c.id;
            EXPECT_FALSE(w->IsShown()) << "control " << c.id << " of the template is hidden";
        }
        EXPECT_FALSE(m_dlg->m_wndPropList->IsShown());
    };
    checkHidden();
    Resize(wxSize(900, 700));
    checkHidden();
    m_dlg->ApplyLanguage();
    checkHidden();
}

TEST_F(MainDialogTest, InitialisationBuildsTheWindowsParts) {
    OpenDialog(wxSize(800, 600));
    // The caption is the product title, never the template's.
    EXPECT_EQ(m_dlg->GetTitle(), "Zarvo Clipshift");
    EXPECT_EQ(g_strAppDir, m_dir.Path());
    EXPECT_EQ(m_dlg->m_nCurTaskId, 0xFFFFFF);
    EXPECT_EQ(m_dlg->m_nLastTaskId, 0);
    EXPECT_FALSE(m_dlg->m_bConverting);
    wxWindow* focus = wxWindow::FindFocus();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(focus == m_dlg->m_wndTaskList || focus->GetParent() == m_dlg->m_wndTaskList);

    // Four status panes: 0 as narrow as its indicator string, 2 and 3 wide enough for five digits,
    // 1 stretching.
    CStatusBarEx* bar = m_dlg->m_wndStatusBar;
    ASSERT_EQ(bar->GetCount(), 4);
    EXPECT_EQ(bar->GetPaneStyle(0), CStatusBarEx::SBPS_NOBORDERS);
    EXPECT_EQ(bar->GetPaneStyle(1), CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    EXPECT_EQ(bar->GetPaneText(0), "");
    const int narrow = bar->GetPaneWidth(2);
    EXPECT_EQ(bar->GetPaneWidth(3), narrow);
    EXPECT_LT(bar->GetPaneWidth(0), 40);
    EXPECT_GE(narrow, bar->GetTextExtent("99999").x + 6);
    EXPECT_LT(narrow, 100);
    EXPECT_GT(bar->GetItemRect(1).width, 600);

    // Eight columns: widths in average characters, the id column 0 wide.
    const int ch = m_dlg->GetCharWidth();
    const int chars[] = {14, 10, 20, 10, 18, 15, 100, 0};
    ASSERT_EQ(m_dlg->m_wndTaskList->GetColumnCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(m_dlg->m_wndTaskList->GetColumnWidth(i), chars[i] * ch) << i;
    wxListItem column;
    column.SetMask(wxLIST_MASK_FORMAT);
    m_dlg->m_wndTaskList->GetColumn(1, column);
    EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_RIGHT);
    m_dlg->m_wndTaskList->GetColumn(3, column);
    EXPECT_EQ(column.GetAlign(), wxLIST_FORMAT_CENTRE);

    // The property list exists with its headers, hidden.
    ASSERT_TRUE(m_dlg->m_wndPropList);
    EXPECT_FALSE(m_dlg->m_wndPropList->IsShown());

    // The destination edit has its browse button and the saved folder.
    EXPECT_TRUE(m_dlg->m_edDestination->HasBrowseButton());
}

TEST_F(MainDialogTest, StartingAndResizingWarnOfNothing) {
    // GTK's critical warnings go to standard error only: count them while the window starts and
    // changes size.
    ScopedGtkWarningCount warnings;
    OpenDialog(wxSize(800, 600));
    Resize(wxSize(500, 380));
    Resize(wxSize(1000, 700));
    EXPECT_EQ(warnings.Count(), 0);
}

namespace {
// The width a text control needs for its label in the current language; 0 for other controls
// and empty labels.
int NeededWidth(wxWindow* w) {
    const bool text = dynamic_cast<wxStaticText*>(w) || dynamic_cast<wxButton*>(w) ||
                      dynamic_cast<wxRadioButton*>(w) || dynamic_cast<wxCheckBox*>(w) ||
                      dynamic_cast<CStaticEx*>(w) || dynamic_cast<CImageButton*>(w);
    if (!text || !w->IsShown() || wxControl::RemoveMnemonics(w->GetLabel()).empty()) return 0;
    w->InvalidateBestSize();
    return w->GetBestSize().x;
}

std::string Name(wxWindow* w) {
    return std::string(w->GetLabel().utf8_str()) + " #" + std::to_string(w->GetId());
}

void ExpectWidthFits(wxWindow* w) {
    EXPECT_GE(w->GetSize().x, NeededWidth(w)) << Name(w) << " is cut";
}

void ExpectApart(wxWindow* a, wxWindow* b, int gap = 0) {
    EXPECT_LE(a->GetRect().GetRight() + gap, b->GetRect().x - 1) << Name(a) << " runs into " << Name(b);
}

// Every text of a small dialog shows whole, and no two of its shown controls overlap (group boxes
// hold others and are left out of that).
void ExpectDialogFits(wxDialog* dlg) {
    std::vector<wxWindow*> shown;
    for (wxWindow* w : dlg->GetChildren()) {
        if (!w->IsShown()) continue;
        ExpectWidthFits(w);
        if (!dynamic_cast<wxStaticBox*>(w)) shown.push_back(w);
        EXPECT_LE(w->GetRect().GetRight(), dlg->GetClientSize().x) << Name(w) << " leaves the dialog";
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->GetRect().Intersects(shown[j]->GetRect()))
                << Name(shown[i]) << " overlaps " << Name(shown[j]);
}

// Opens `dlg` modally and checks it once it runs (it may dispatch events before, while it probes).
template <typename D> void CheckModal(D& dlg) {
    bool checked = false;
    std::function<void()> check = [&] {
        if (!dlg.IsModal()) return wxTheApp->CallAfter(check);
        PumpFor(50);
        ExpectDialogFits(&dlg);
        checked = true;
        dlg.EndModal(wxID_CANCEL);
    };
    wxTheApp->CallAfter(check);
    dlg.DoModal();
    EXPECT_TRUE(checked);
}
} // namespace

TEST_F(MainDialogTest, EveryLanguagesTextsShowWholeAndApart) {
    OpenDialog(wxSize(800, 600));
    const wxString path = m_dir.Path() + "clip.avi";
    WriteBytes(path, "x");
    const int id = AddTask(path);
    wxArrayString files;
    const int languages = int(wxDir::GetAllFiles(m_dir.Path() + "Lang", &files, "*.ini"));
    ASSERT_EQ(languages, 7);
    for (int lang = 0; lang < languages; ++lang) {
        m_dlg->ChangeLanguage(lang);
        PumpFor(30);
        SCOPED_TRACE(g_SystemSettings.m_LangTable.Lookup("@133").utf8_string());
        // The toolbar: each label whole, the buttons apart.
        CImageButton* const toolbar[] = {m_dlg->m_btnAddFile, m_dlg->m_btnDelete, m_dlg->m_btnProperty,
                                         m_dlg->m_btnTaskInfo, m_dlg->m_btnExit};
        for (int i = 0; i < 5; ++i) {
            ExpectWidthFits(toolbar[i]);
            if (i) ExpectApart(toolbar[i - 1], toolbar[i]);
        }
        // The labels whole, with room before the controls they name.
        for (auto [label, control] :
             {std::pair<wxWindow*, wxWindow*>{m_dlg->GetDlgItem(1048), m_dlg->m_cbProfile},
              {m_dlg->m_stcDestination, m_dlg->m_edDestination}}) {
            ExpectWidthFits(label);
            EXPECT_LE(label->GetPosition().x + NeededWidth(label) + 4, control->GetPosition().x)
                << Name(label);
        }
        ExpectWidthFits(m_dlg->m_btnDetail);
        ExpectApart(m_dlg->m_cbProfile, m_dlg->m_btnDetail);
        ExpectApart(m_dlg->m_btnDetail, m_dlg->m_btnConvertSelected);
        ExpectApart(m_dlg->m_edDestination, m_dlg->m_btnConvertSelected);
        // The column titles whole inside the header's margins.
        for (int column = 0; column < 7; ++column) {
            wxListItem item;
            item.SetMask(wxLIST_MASK_TEXT);
            m_dlg->m_wndTaskList->GetColumn(column, item);
            EXPECT_GE(m_dlg->m_wndTaskList->GetColumnWidth(column),
                      m_dlg->m_wndTaskList->GetTextExtent(item.GetText()).x + 10)
                << item.GetText().utf8_string();
        }

        CAboutDlg about;
        CheckModal(about);
        COptionPageDlg options(nullptr);
        CheckModal(options);
        CPersonalSetDlg personal(nullptr);
        personal.m_nTaskId = id;
        personal.m_pGlobalRoot = g_pParamRoot;
        personal.m_pMainDlg = m_dlg;
        CheckModal(personal);
    }
}

TEST_F(MainDialogTest, TextsOfTheLongestLengthKeepDestinationAndTheToolbarInTheWindow) {
    // A language file whose texts for the toolbar, the labels and Detail take all 249 characters.
    const wxString english = m_dir.Path() + "Lang/English.ini";
    const std::string longText = std::string(240, 'W') + " WWWWWWWW";
    std::string lang = "[LANG]\n";
    for (const char* key : {"@21", "@22", "@23", "@24", "@25", "@26", "@27", "@29", "@30", "@32"})
        lang += std::string(key) + "=" + longText + "\n";
    lang += ReadBytes(english).substr(ReadBytes(english).find("[LANG]") + 6);
    WriteBytes(english, lang);
    for (const wxSize size : {wxSize(800, 600), wxSize(740, 600), wxSize(1280, 800)}) {
        OpenDialog(size);
        m_dlg->ChangeLanguage(0);
        PumpFor(30);
        const int cx = m_dlg->GetClientSize().x;
        SCOPED_TRACE(cx);
        ASSERT_EQ(m_dlg->m_stcDestination->GetLabel(), longText);
        CImageButton* const toolbar[] = {m_dlg->m_btnAddFile, m_dlg->m_btnDelete, m_dlg->m_btnProperty,
                                         m_dlg->m_btnTaskInfo, m_dlg->m_btnExit};
        for (int i = 0; i < 5; ++i) {
            EXPECT_LE(toolbar[i]->GetRect().GetRight(), cx) << Name(toolbar[i]);
            if (i) ExpectApart(toolbar[i - 1], toolbar[i]);
        }
        ExpectApart(m_dlg->GetDlgItem(1048), m_dlg->m_cbProfile);
        ExpectApart(m_dlg->m_stcDestination, m_dlg->m_edDestination);
        ExpectApart(m_dlg->m_cbProfile, m_dlg->m_btnDetail);
        ExpectApart(m_dlg->m_btnDetail, m_dlg->m_btnConvertSelected);
        ExpectApart(m_dlg->m_edDestination, m_dlg->m_btnConvertSelected);
        // Room to read and type a folder.
        EXPECT_GE(m_dlg->m_edDestination->GetSize().x, 150);
        EXPECT_GE(m_dlg->m_cbProfile->GetSize().x, 60);
        CloseDialog();
    }
}
