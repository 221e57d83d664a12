// Pictures for the design notes: the main window in two looks and two languages (the first while a
// clip plays in the preview with a trim set), and the Detail and Personal Set dialogs. Runs only
// when CORVANE_SCREENSHOT_DIR names a folder to write them to.
#include "dialog_fixture.h"

#include "codepage.h"
#include "command_ids.h"
#include "param_grid_dlg.h"
#include "personal_set_dlg.h"
#include "profile_list.h"
#include "task_item.h"
#include "test_media.h"

#include <cstdlib>
#include <wx/app.h>
#include <wx/filefn.h>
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
        bool playing;
    } shots[] = {
        {ID_VIEW_APPLOOK_2007_BLUE, 0, "main-window-blue-english.png", true},
        {ID_VIEW_APPLOOK_2007_BLACK, 4, "main-window-black-french.png", false},
    };
    const wxString library = wxString(CORVANE_APP_DIR) + "preview.dll";
    ASSERT_TRUE(wxFileExists(library));
    ASSERT_TRUE(wxCopyFile(library, m_dir.Path() + "preview.dll"));
    ClipOptions clipOptions;
    clipOptions.width = 320;
    clipOptions.height = 240;
    clipOptions.seconds = 12;
    std::string error;
    ASSERT_TRUE(MakeTestClip(ToUtf8(m_dir.Path() + "Holiday 2023.mp4"), clipOptions, &error)) << error;
    for (const auto& shot : shots) {
        OpenDialog(wxSize(800, 600));
        for (const char* name : {"Holiday 2023.mp4", "Interview.avi", "Clip.Part1.mkv"}) {
            const wxString path = m_dir.Path() + name;
            if (!wxFileExists(path)) WriteBytes(path, std::string(150000, 'x'));
            AddTask(path, "/home/user/Videos/" + wxString(name).BeforeLast('.') + ".mp4");
        }
        if (shot.playing) {
            // The first task plays; its trim runs from second 2 to second 5.
            for (int row : {1, 2})
                m_dlg->m_wndTaskList->SetItemState(row, 0, wxLIST_STATE_SELECTED);
            StoreFileInfo(FindTask(1), std::make_unique<CFileInfo>(), 12);
            ::ClickRow(m_dlg->m_wndTaskList, 0);
            auto position = [this] { return m_dlg->m_wndSeekSlider->GetPos(); };
            m_dlg->m_btnPlay->Click();
            ASSERT_TRUE(PumpUntil([&] { return position() >= 2; }, 20000));
            m_dlg->m_btnSetStart->Click();
            ASSERT_TRUE(PumpUntil([&] { return position() >= 5; }, 20000));
            m_dlg->m_btnSetStop->Click();
            ASSERT_TRUE(PumpUntil([&] { return position() >= 6; }, 20000));
        } else {
            m_dlg->m_wndTaskList->SetItemState(0, 0, wxLIST_STATE_SELECTED);
        }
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

// Pictures of the Detail and Personal Set dialogs for the design notes.
TEST_F(MainDialogTest, ScreenshotsOfTheDetailAndPersonalSetDialogs) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    wxInitAllImageHandlers();
    OpenDialog(wxSize(800, 600));
    m_dlg->OnApplicationLook(ID_VIEW_APPLOOK_2007_BLUE);
    const wxString path = m_dir.Path() + "Holiday 2023.avi";
    WriteBytes(path, std::string(150000, 'x'));
    const int id = AddTask(path);
    // A task with settings of its own, so its list is enabled.
    FindTask(id)->m_bUseGlobalSetting = 0;
    FindTask(id)->m_pParamRoot.reset(CloneParamNode(g_pParamRoot));
    FindTask(id)->m_szOutPath = "/home/user/Videos/Holiday 2023.mp4";
    bool shot = false;
    auto capture = [&](wxDialog* dlg, const char* file) {
        wxTheApp->CallAfter([&shot, dlg, file, folder] {
            PumpFor(300);
            const wxBitmap picture = CaptureWindow(dlg);
            shot = picture.SaveFile(wxString(folder) + "/" + file, wxBITMAP_TYPE_PNG);
            dlg->EndModal(wxID_CANCEL);
        });
    };
    CParamGridDlg detail(nullptr);
    detail.m_pRoot = g_pParamRoot;
    detail.m_strCaption = m_dlg->m_cbProfile->GetStringSelection();
    capture(&detail, "detail-dialog.png");
    detail.DoModal();
    EXPECT_TRUE(shot);
    shot = false;
    CPersonalSetDlg personal(nullptr);
    personal.m_nTaskId = id;
    personal.m_pGlobalRoot = g_pParamRoot;
    personal.m_pMainDlg = m_dlg;
    capture(&personal, "personal-set-dialog.png");
    personal.DoModal();
    EXPECT_TRUE(shot);
}
