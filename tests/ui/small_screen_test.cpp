// A small laptop screen (1024 x 600, the suite's display): the main window at its first start and
// every dialog open inside the screen's work area, with their buttons on it.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "convert_info_dlg.h"
#include "test_media.h"
#include "work_area.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>

namespace {
// Where a modal dialog and its shown buttons lay when it was up.
struct OpenedDialog {
    wxRect rect;
    std::vector<wxRect> buttons;
};

// Notes each modal dialog that comes on screen while it lives, then closes it.
class CModalRecorder : public wxTimer {
  public:
    CModalRecorder() { Start(20); }
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<wxDialog*>(window);
            if (!dlg || !dlg->IsModal() || !dlg->IsShownOnScreen() || dlg->GetClientData()) continue;
            dlg->SetClientData(this);
            OpenedDialog seen{dlg->GetScreenRect(), {}};
            for (wxWindow* child : dlg->GetChildren())
                if (dynamic_cast<wxButton*>(child) && child->IsShown()) seen.buttons.push_back(child->GetScreenRect());
            opened.push_back(seen);
            wxTheApp->CallAfter([dlg] { dlg->EndModal(wxID_CANCEL); });
        }
    }
    std::vector<OpenedDialog> opened;
};

} // namespace

TEST_F(MainDialogTest, EveryWindowOpensInsideTheWorkAreaOfASmallScreen) {
    UseRealEncoder();
    const wxString clip = m_dir / "clip.avi";
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), ClipOptions(), &error)) << error;

    // The main window at its first start, placed and sized by itself.
    StartApplication();
    m_dlg = new CCorvaneDlg(nullptr);
    ASSERT_TRUE(m_dlg->CreateDialog());
    m_dlg->Show();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->IsShownOnScreen(); }));
    PumpFor(100);
    const wxRect area = GetWorkArea(m_dlg);
    ASSERT_EQ(area.GetSize(), wxSize(1024, 600));
    EXPECT_TRUE(area.Contains(m_dlg->GetScreenRect())) << m_dlg->GetScreenRect().height;
    for (wxWindow* bottom : {static_cast<wxWindow*>(m_dlg->m_btnStopConvert), static_cast<wxWindow*>(m_dlg->m_wndStatusBar)})
        EXPECT_TRUE(area.Contains(bottom->GetScreenRect())) << bottom->GetScreenRect().GetBottom();

    AddTask(clip);
    SelectOnly({0});
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"Task Info (Personal Set)", [&] { ClickMiddleOf(m_dlg->m_btnTaskInfo); }},
        {"Detail", [&] { ClickMiddleOf(m_dlg->m_btnDetail); }},
        {"Property", [&] { ClickMiddleOf(m_dlg->m_btnProperty); }},
        {"About", [&] { m_dlg->GetCommandRouter()->Execute(ID_HELP_ABOUT); }},
        {"Options", [&] { m_dlg->GetCommandRouter()->Execute(ID_OPTIONS); }},
        {"Convert Info", [] { CConvertInfoDlg(nullptr).DoModal(); }},
    };
    // Each dialog opens and closes without a GTK warning (a negative width asked of a control).
    ScopedGtkWarningCount warnings;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CModalRecorder recorder;
        way.open();
        PumpUntil([&] { return !recorder.opened.empty(); });
        PumpFor(100);
        ASSERT_EQ(recorder.opened.size(), 1u);
        const OpenedDialog& seen = recorder.opened.front();
        EXPECT_TRUE(area.Contains(seen.rect)) << seen.rect.y << " + " << seen.rect.height;
        EXPECT_FALSE(seen.buttons.empty());
        for (const wxRect& button : seen.buttons) {
            EXPECT_TRUE(area.Contains(button)) << button.GetBottom();
            EXPECT_TRUE(seen.rect.Contains(button)) << button.GetBottom();
        }
    }
}
