// Pictures of the main window for the design notes: two looks in two languages. Runs only when
// CORVANE_SCREENSHOT_DIR names a folder to write them to.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "profile_list.h"

#include <cstdlib>
#include <wx/image.h>
#include <wx/uiaction.h>

TEST_F(MainDialogTest, ScreenshotsOfTwoLooksInTwoLanguages) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    wxInitAllImageHandlers();
    const struct {
        int look;
        int language;
        const char* file;
    } shots[] = {
        {ID_VIEW_APPLOOK_2007_BLUE, 0, "main-window-blue-english.png"},
        {ID_VIEW_APPLOOK_2007_BLACK, 4, "main-window-black-french.png"},
    };
    for (const auto& shot : shots) {
        OpenDialog(wxSize(800, 600));
        for (const char* name : {"Holiday 2023.mp4", "Interview.avi", "Clip.Part1.mkv"}) {
            const wxString path = m_dir.Path() + name;
            WriteBytes(path, std::string(150000, 'x'));
            AddTask(path, "/home/user/Videos/" + wxString(name).BeforeLast('.') + ".mp4");
        }
        m_dlg->m_wndTaskList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        m_dlg->m_wndTaskList->SetItem(1, 3, "Completed");
        m_dlg->m_wndTaskList->SetRowColors(1, 0x808080, CListCtrlEx::kKeepColor);
        m_dlg->m_wndProgress->SetPos(40);
        m_dlg->m_edDestination->SetValue("/home/user/Videos");
        m_dlg->OnApplicationLook(shot.look);
        m_dlg->ChangeLanguage(shot.language);
        // The pointer away from the window, so no button shows its hover image.
        wxUIActionSimulator mouse;
        mouse.MouseMove(1200, 1000);
        PumpFor(300);
        m_dlg->Refresh();
        m_dlg->Update();
        PumpFor(200);
        const wxBitmap picture = CaptureWindow(m_dlg);
        ASSERT_TRUE(picture.SaveFile(wxString(folder) + "/" + shot.file, wxBITMAP_TYPE_PNG));
        m_dlg->ChangeLanguage(0);
        CloseDialog();
    }
}
