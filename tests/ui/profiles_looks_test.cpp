// The profile box, the stored look and the preview library at start-up.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "profile_list.h"
#include "registry.h"
#include "startup.h"
#include "visual_manager.h"

#include <csignal>
#include <sys/resource.h>

namespace {
std::vector<wxString> Entries(wxChoice* box) {
    std::vector<wxString> entries;
    for (unsigned i = 0; i < box->GetCount(); ++i) entries.push_back(box->GetString(i));
    return entries;
}
} // namespace

TEST_F(MainDialogTest, ProfileBoxListsTheInstalledProfilesInFileOrder) {
    OpenDialog();
    wxChoice* box = m_dlg->m_cbProfile;
    int defaultIndex = 0;
    const std::vector<ProfileListEntry> entries = ReadProfileList(m_dir.Path() + "profile.ini", &defaultIndex);
    ASSERT_EQ(box->GetCount(), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(box->GetString(i), entries[i].name);
    EXPECT_EQ(box->GetSelection(), defaultIndex);
    EXPECT_EQ(g_GlobalSetting.m_szProfileName, entries[defaultIndex].name);
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, m_dir.Path() + entries[defaultIndex].path);
    EXPECT_TRUE(g_pParamRoot);
    EXPECT_FALSE(g_GlobalSetting.m_szProfileDesc.empty());

    // Choosing another entry changes the current profile but keeps the output folder.
    g_GlobalSetting.m_szOutDir = "/kept/";
    box->SetSelection(2);
    wxCommandEvent change(wxEVT_CHOICE, box->GetId());
    change.SetEventObject(box);
    change.SetInt(2);
    box->GetEventHandler()->ProcessEvent(change);
    EXPECT_EQ(g_GlobalSetting.m_szProfileName, entries[2].name);
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, m_dir.Path() + entries[2].path);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, "/kept/");
    EXPECT_NE(g_GlobalSetting.m_szProfileDesc, wxString());
}

TEST_F(MainDialogTest, ProfileListFileCasesFillTheBox) {
    struct Case {
        const char* name;
        const char* ini; // null: no "profile.ini"
        std::vector<wxString> entries;
        int selection;
    };
    const Case cases[] = {
        {"three with default 2",
         "[AllCount]\nAllSetNumbers=3\n[AllSetProfile]\nDefault=2\n[profile1]\nSetName=A\nPath=a.ini\n"
         "[profile2]\nSetName=B\nPath=b.ini\n[profile3]\nSetName=C\nPath=c.ini\n",
         {"A", "B", "C"}, 2},
        {"more entries than sections",
         "[AllCount]\nAllSetNumbers=4\n[profile1]\nSetName=A\nPath=a.ini\n[profile3]\nSetName=C\nPath=c.ini\n",
         {"A", "", "C", ""}, 0},
        {"default beyond the last", "[AllCount]\nAllSetNumbers=2\n[AllSetProfile]\nDefault=7\n[profile1]\nSetName=A\n"
         "[profile2]\nSetName=B\n", {"A", "B"}, wxNOT_FOUND},
        {"missing file", nullptr, std::vector<wxString>(10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wxRemoveFile(m_dir.Path() + "profile.ini");
        if (c.ini) WriteBytes(m_dir.Path() + "profile.ini", c.ini);
        OpenDialog();
        EXPECT_EQ(Entries(m_dlg->m_cbProfile), c.entries);
        EXPECT_EQ(m_dlg->m_cbProfile->GetSelection(), c.selection);
        if (c.selection == wxNOT_FOUND) {
            // Nothing selected: a nameless profile whose file is the application folder itself.
            EXPECT_EQ(g_GlobalSetting.m_szProfileName, "");
            EXPECT_EQ(g_GlobalSetting.m_szProfilePath, m_dir.Path());
            ASSERT_TRUE(g_pParamRoot);
            EXPECT_EQ(g_pParamRoot->nChildCount, 0);
        }
        EXPECT_EQ(g_GlobalSetting.m_szOutDir, g_SystemSettings.GetSavedPath());
        EXPECT_TRUE(m_dlg->IsShown());
        CloseDialog();
    }
}

TEST_F(MainDialogTest, DuplicateProfileNamesLoadTheLaterPath) {
    WriteBytes(m_dir.Path() + "profile.ini",
               "[AllCount]\nAllSetNumbers=2\n[profile1]\nSetName=Same\nPath=first.ini\n"
               "[profile2]\nSetName=Same\nPath=second.ini\n");
    OpenDialog();
    EXPECT_EQ(Entries(m_dlg->m_cbProfile), std::vector<wxString>({"Same", "Same"}));
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, m_dir.Path() + "second.ini");
    m_dlg->m_cbProfile->SetSelection(1);
    m_dlg->OnSelchangeProfile();
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, m_dir.Path() + "second.ini");
}

TEST_F(MainDialogTest, TheLookIsStoredAndRestored) {
    // A first start: the blue style, ticked, and written back.
    OpenDialog();
    EXPECT_EQ(m_dlg->m_nAppLook, ID_VIEW_APPLOOK_2007_BLUE);
    EXPECT_EQ(CVisualManager::Get().GetLook(), ID_VIEW_APPLOOK_2007_BLUE);
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), ID_VIEW_APPLOOK_2007_BLUE);
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_APPLOOK_2007_BLACK)); }));
    EXPECT_EQ(CVisualManager::Get().GetLook(), ID_VIEW_APPLOOK_2007_BLACK);
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), ID_VIEW_APPLOOK_2007_BLACK);
    // The window's face follows the look at once.
    EXPECT_EQ(m_dlg->GetBackgroundColour(), GetLookPalette(ID_VIEW_APPLOOK_2007_BLACK).face);
    CloseDialog();

    // The next start opens in that look with its item ticked.
    OpenDialog();
    EXPECT_EQ(m_dlg->m_nAppLook, ID_VIEW_APPLOOK_2007_BLACK);
    EXPECT_EQ(CVisualManager::Get().GetLook(), ID_VIEW_APPLOOK_2007_BLACK);
    for (int id : {32833, 32834, 32835, 32838, 32839, 32840, 32841}) {
        CCmdUI ui(id);
        m_dlg->GetCommandRouter()->Update(&ui);
        EXPECT_EQ(ui.m_bChecked, id == ID_VIEW_APPLOOK_2007_BLACK) << id;
    }
    CloseDialog();

    // A look without a menu item: used, but no item ticked.
    WriteRegistryInt("Settings", "ApplicationLook", ID_VIEW_APPLOOK_VS2005);
    OpenDialog();
    EXPECT_EQ(CVisualManager::Get().GetLook(), ID_VIEW_APPLOOK_VS2005);
    for (int id : {32833, 32834, 32835, 32838, 32839, 32840, 32841}) {
        CCmdUI ui(id);
        m_dlg->GetCommandRouter()->Update(&ui);
        EXPECT_FALSE(ui.m_bChecked) << id;
    }
    CloseDialog();

    // A stored value outside the table selects nothing and is written back unchanged.
    WriteRegistryInt("Settings", "ApplicationLook", 4242);
    OpenDialog();
    EXPECT_EQ(m_dlg->m_nAppLook, 4242);
    EXPECT_EQ(CVisualManager::Get().GetLook(), 0);
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), 4242);
    EXPECT_TRUE(m_dlg->IsShown());
}

namespace {
// While it lives, writes to files fail as on a full disk: a file may not grow by a single byte.
class ScopedFullDisk {
  public:
    ScopedFullDisk() {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Past the limit a write fails with EFBIG instead of ending the process.
        m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, m_previous.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~ScopedFullDisk() {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
    }
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;

  private:
    rlimit m_previous{};
    void (*m_previousSignal)(int) = SIG_DFL;
};
} // namespace

TEST_F(MainDialogTest, AStartOnAFullDiskSaysNothingOfTheLookItCannotStore) {
    // The start stores the look: on a full disk that write fails. wx would log the failure, and a
    // GUI shows every log as a modal box (here a logged error fails the test).
    {
        ScopedFullDisk full;
        OpenDialog();
        EXPECT_FALSE(WriteRegistryInt("Settings", "ApplicationLook", ID_VIEW_APPLOOK_2007_BLACK));
    }
    EXPECT_TRUE(m_dlg->IsShown());
    EXPECT_EQ(CVisualManager::Get().GetLook(), ID_VIEW_APPLOOK_2007_BLUE);
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), 0);
    // Once there is room again, the look is stored.
    EXPECT_TRUE(WriteRegistryInt("Settings", "ApplicationLook", ID_VIEW_APPLOOK_2007_BLACK));
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 0), ID_VIEW_APPLOOK_2007_BLACK);
}

TEST_F(MainDialogTest, WithoutThePreviewLibraryTheWindowStillOpens) {
    OpenDialog();
    const std::vector<wxString> texts = m_answers->Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), wxString("Error! init player_init!")), 1);
    EXPECT_FALSE(m_dlg->m_bPlayerLoaded);
    EXPECT_EQ(m_dlg->m_nPreviewState, -1);
    EXPECT_TRUE(m_dlg->IsShown());
}

TEST_F(MainDialogTest, ThePreviewLibraryIsInitialisedOnTheSurface) {
    const wxString library = wxString(CORVANE_APP_DIR) + "preview.dll";
    if (!wxFileExists(library)) GTEST_SKIP() << "preview.dll was not built";
    wxCopyFile(library, m_dir.Path() + "preview.dll");
    OpenDialog();
    EXPECT_TRUE(m_dlg->m_bPlayerLoaded);
    EXPECT_EQ(m_dlg->m_nPreviewState, 1);
    for (const wxString& text : m_answers->Texts()) EXPECT_NE(text, "Error! init player_init!");
}
