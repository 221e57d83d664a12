// Parameters in the real main dialog: the Detail dialog on the current profile, Task Info /
// Personal Set on single tasks, in three languages, and what reaches the trees, the tasks, the
// encoder's command line and the converted files.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "convert_run.h"
#include "encoder_options.h"
#include "file_info.h"
#include "param_edit.h"
#include "folder_edit.h"
#include "param_grid_dlg.h"
#include "personal_set_dlg.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"
#include "utils.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/arrstr.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/propgrid/props.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {
// Changes a property as the user's editor does: through the list's check and change events.
bool Choose(wxPropertyGridManager* list, const char* key, const wxString& text) {
    wxPGProperty* prop = list->GetPropertyByName(key);
    if (!prop) return false;
    if (dynamic_cast<wxEnumProperty*>(prop) && !dynamic_cast<wxEditEnumProperty*>(prop)) {
        const int index = prop->GetChoices().Index(text);
        return index >= 0 && list->GetGrid()->ChangePropertyValue(prop, wxVariant(static_cast<long>(index)));
    }
    return list->GetGrid()->ChangePropertyValue(prop, wxVariant(text));
}

// Types `text` into the property's editor and presses Enter, with the keyboard.
void TypeInto(wxPropertyGridManager* list, const char* key, const wxString& text) {
    wxPGProperty* prop = list->GetPropertyByName(key);
    ASSERT_TRUE(prop);
    list->GetGrid()->SetFocus();
    list->GetGrid()->SelectProperty(prop, true);
    PumpFor(50);
    wxUIActionSimulator keys;
    keys.Char('a', wxMOD_CONTROL);
    keys.Text(text.utf8_str());
    keys.Char(WXK_RETURN);
    PumpFor(100);
}

CMpegStructs* CurrentCell(const char* key) {
    return FindNode(g_pParamRoot, key);
}

class ParamsTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        m_dest = m_dir.Path() + "out/";
    }
    CCorvaneDlg* Open() {
        OpenDialog();
        m_dlg->m_edDestination->SetValue(m_dest);
        {
            auto lock = LockCurrentProfile();
            g_GlobalSetting.m_szOutDir = m_dest;
        }
        m_answers->Reset();
        return m_dlg;
    }
    wxString MakeClip(const wxString& name) {
        ClipOptions clipOptions;
        clipOptions.seconds = 1;
        const wxString path = m_dir / name;
        std::string error;
        EXPECT_TRUE(MakeTestClip(std::string(path.utf8_str()), clipOptions, &error)) << error;
        return path;
    }
    int ProfileIndex(const wxString& prefix) {
        for (unsigned i = 0; i < m_dlg->m_cbProfile->GetCount(); ++i)
            if (m_dlg->m_cbProfile->GetString(i).StartsWith(prefix)) return static_cast<int>(i);
        return -1;
    }
    // In an open Personal Set dialog: turns the task to settings of its own.
    static void OwnSettings(CPersonalSetDlg* dlg) {
        dlg->m_chkUseGlobal->SetValue(false);
        wxCommandEvent tick(wxEVT_CHECKBOX, dlg->m_chkUseGlobal->GetId());
        tick.SetEventObject(dlg->m_chkUseGlobal);
        dlg->m_chkUseGlobal->GetEventHandler()->ProcessEvent(tick);
    }
    // In an open Personal Set dialog: turns the task to settings of its own and chooses a profile.
    static void OwnSettingsWithProfile(CPersonalSetDlg* dlg, const wxString& prefix) {
        OwnSettings(dlg);
        for (unsigned i = 0; i < dlg->m_cbProfile->GetCount(); ++i) {
            if (!dlg->m_cbProfile->GetString(i).StartsWith(prefix)) continue;
            dlg->m_cbProfile->SetSelection(static_cast<int>(i));
            wxCommandEvent change(wxEVT_CHOICE, dlg->m_cbProfile->GetId());
            change.SetEventObject(dlg->m_cbProfile);
            change.SetInt(static_cast<int>(i));
            dlg->m_cbProfile->GetEventHandler()->ProcessEvent(change);
        }
    }

    // A task for `src` (a file made here), given settings of its own through Task Info and Ok;
    // null when the dialog did not come up once.
    std::shared_ptr<CTaskItem> AddOwnTask(const wxString& src) {
        WriteBytes(src, "x");
        std::shared_ptr<CTaskItem> task = FindTask(AddTask(src));
        CModalDriver<CPersonalSetDlg> own([](CPersonalSetDlg* dlg) {
            OwnSettings(dlg);
            Click(dlg->GetOkButton());
        });
        m_dlg->m_btnTaskInfo->Click();
        return own.count == 1 ? task : nullptr;
    }

    // Convert All with the run log on; false when the run did not end within a minute.
    bool ConvertAllLogged() {
        g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
        m_dlg->m_btnConvertAll->Click();
        const bool ended =
            PumpUntil([this] { return g_pConvertThread == nullptr && !m_dlg->m_bConverting; }, 60000);
        g_SystemSettings.m_strRunMode.clear();
        return ended;
    }

    wxString m_dest;
};
} // namespace

TEST_F(ParamsTest, DetailEditsTheCurrentProfileAndOkRebuildsItsDescription) {
    Open();
    const wxString profile = m_dlg->m_cbProfile->GetStringSelection();
    const wxString descBefore = g_GlobalSetting.m_szProfileDesc;
    struct Seen {
        wxString caption;
        std::vector<wxString> groups;
        bool cancelShown = true;
        bool refused = false;
        wxString vbShown;
        wxString aspectLabel;
    } seen;
    CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
        seen.caption = dlg->GetTitle();
        wxPGProperty* root = dlg->m_wndPropList->GetPage(0)->GetRoot();
        for (unsigned i = 0; i < root->GetChildCount(); ++i)
            seen.groups.push_back(root->Item(i)->GetLabel());
        seen.cancelShown = dlg->FindWindow(2)->IsShown();
        // Chosen from the list, typed, and refused: a negative bitrate leaves the old value.
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "320x240"));
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "vb", "1500"));
        seen.refused = !Choose(dlg->m_wndPropList, "ab", "-128");
        seen.vbShown = dlg->m_wndPropList->GetPropertyByName("vb")->GetValueAsString();
        seen.aspectLabel = dlg->m_wndPropList->GetPropertyByName("aspect")->GetLabel();
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnDetail->Click();
    ASSERT_EQ(driver.count, 1);
    EXPECT_EQ(seen.caption, profile);
    EXPECT_EQ(seen.groups, (std::vector<wxString>{"Video", "Audio", "Metadata"}));
    EXPECT_FALSE(seen.cancelShown);
    EXPECT_TRUE(seen.refused);
    EXPECT_EQ(seen.vbShown, "1500");
    EXPECT_EQ(seen.aspectLabel, "Aspect Ratio");

    EXPECT_EQ(CurrentCell("s")->SValue, "320x240");
    EXPECT_EQ(CurrentCell("vb")->SValue, "1500k");
    EXPECT_NE(CurrentCell("ab")->UsedType, kUsedTypeTypedValue);
    const wxString options = GetParamFromTree(g_pParamRoot);
    EXPECT_TRUE(options.Contains(" -s 320x240 ")) << options;
    EXPECT_TRUE(options.Contains(" -vb 1500k ")) << options;
    EXPECT_NE(g_GlobalSetting.m_szProfileDesc, descBefore);
    EXPECT_TRUE(g_GlobalSetting.m_szProfileDesc.Contains("size:320x240,BitRate:1500,"))
        << g_GlobalSetting.m_szProfileDesc;

    // Closed with the close box or Escape: the edit stays in the tree, the description stays as
    // it was.
    const wxString descAfterOk = g_GlobalSetting.m_szProfileDesc;
    for (const char* size : {"640x480", "480x272"}) {
        CModalDriver<CParamGridDlg> closer([&](CParamGridDlg* dlg) {
            EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", size));
            if (size == wxString("640x480")) {
                dlg->Close();
            } else {
                dlg->GetOkButton()->SetFocus();
                wxUIActionSimulator().Char(WXK_ESCAPE);
            }
        });
        m_dlg->m_btnDetail->Click();
        ASSERT_EQ(closer.count, 1);
        EXPECT_EQ(CurrentCell("s")->SValue, size);
        EXPECT_EQ(g_GlobalSetting.m_szProfileDesc, descAfterOk);
    }
    EXPECT_TRUE(m_answers->Texts().empty());
}

// A click on a task of its own puts its profile into the profile box; Detail still edits the
// current profile, and says so in its title.
TEST_F(ParamsTest, DetailAfterAClickOnATaskOfItsOwnNamesTheProfileItEdits) {
    Open();
    const int own = AddTask(m_dir.Path() + "own.avi");
    ASSERT_TRUE(StoreFileInfo(FindTask(own), std::make_unique<CFileInfo>(), 10));
    SelectOnly({0});
    CModalDriver<CPersonalSetDlg> personal([](CPersonalSetDlg* dlg) {
        OwnSettingsWithProfile(dlg, "DVD PAL");
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(personal.count, 1);
    ClickRow(0);
    ASSERT_TRUE(m_dlg->m_cbProfile->GetStringSelection().StartsWith("DVD PAL"));
    const wxString current = g_GlobalSetting.m_szProfileName;
    ASSERT_FALSE(current.StartsWith("DVD PAL"));

    wxString caption;
    wxArrayString sizes;
    CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
        caption = dlg->GetTitle();
        sizes = dlg->m_wndPropList->GetPropertyByName("s")->GetChoices().GetLabels();
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "320x240"));
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnDetail->Click();
    ASSERT_EQ(driver.count, 1);
    EXPECT_EQ(caption, current);
    wxArrayString currentSizes;
    for (const wxString& label : PresentCell(CurrentCell("s")).options)
        currentSizes.Add(label);
    EXPECT_EQ(sizes, currentSizes);
    EXPECT_EQ(CurrentCell("s")->SValue, "320x240");
    EXPECT_NE(FindNode(FindTask(own)->m_pParamRoot.get(), "s")->SValue, "320x240");
}

TEST_F(ParamsTest, SameToSourceDisablesTheAspectPropertyOfTheDialogsOwnList) {
    Open();
    bool disabled = false, enabledAgain = false, mainListTouched = true;
    CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
        wxPGProperty* aspect = dlg->m_wndPropList->GetPropertyByName("aspect");
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "same to source"));
        disabled = !aspect->IsEnabled();
        mainListTouched = !m_dlg->m_wndPropList->GetPropertyByName("aspect")->IsEnabled();
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "640x480"));
        enabledAgain = aspect->IsEnabled();
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "same to source"));
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnDetail->Click();
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(enabledAgain);
    EXPECT_FALSE(mainListTouched);
    EXPECT_TRUE(CurrentCell("aspect")->nUserMode & kUserModeDisabled);
    EXPECT_FALSE(GetParamFromTree(g_pParamRoot).Contains("-s "));
    // The next filling shows the aspect property disabled.
    m_dlg->OnSelchangeProfile();
    EXPECT_TRUE(m_dlg->m_wndPropList->GetPropertyByName("aspect")->IsEnabled());
}

TEST_F(ParamsTest, EditsTypedInFrenchAndJapaneseReachTheTree) {
    Open();
    struct Step {
        int language;
        const char* key;
        const char* typed;
        const char* stored;
        const char* label; // the property's name in that language
    } steps[] = {
        {4, "vb", "2100", "2100000", "Débit vidéo"},
        {2, "ab", "100", "100000", ""},
    };
    for (const Step& step : steps) {
        // The language comes from the menu bar's own popup, as the user picks it.
        const int id = step.language == 4 ? ID_LANG_FRENCH : ID_LANG_JAPANESE;
        ASSERT_TRUE(OpenMenuWith(2, [id](wxMenu* menu) { menu->SendEvent(ToWxId(id)); }));
        PumpFor(50);
        const wxString expectedLabel =
            g_SystemSettings.m_LangTable.Lookup(step.key == wxString("vb") ? "@78" : "@72");
        ASSERT_FALSE(expectedLabel.empty());
        if (*step.label) {
            EXPECT_EQ(expectedLabel, wxString::FromUTF8(step.label));
        }
        wxString label;
        CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
            label = dlg->m_wndPropList->GetPropertyByName(step.key)->GetLabel();
            TypeInto(dlg->m_wndPropList, step.key, step.typed);
            Click(dlg->GetOkButton());
        });
        m_dlg->m_btnDetail->Click();
        ASSERT_EQ(driver.count, 1);
        EXPECT_EQ(label, expectedLabel);
        EXPECT_EQ(CurrentCell(step.key)->SValue, step.stored) << step.key;
        EXPECT_EQ(CurrentCell(step.key)->UsedType, kUsedTypeTypedValue);
    }
    EXPECT_TRUE(GetParamFromTree(g_pParamRoot).Contains(" -vb 2100000 "));
    EXPECT_TRUE(GetParamFromTree(g_pParamRoot).Contains(" -ab 100000 "));
}

TEST_F(ParamsTest, PersonalSetStoresOnTheSpotAndOnOk) {
    Open();
    const wxString src = m_dir.Path() + "holiday.avi";
    WriteBytes(src, "x");
    const int id = AddTask(src);
    std::shared_ptr<CTaskItem> task = FindTask(id);

    // Opened and left with Cancel: a following task still takes the global profile and a target
    // in the global folder.
    wxString caption;
    bool targetEnabled = true, listEnabled = true, ticked = false;
    CModalDriver<CPersonalSetDlg> cancel([&](CPersonalSetDlg* dlg) {
        caption = dlg->GetTitle();
        targetEnabled = dlg->m_edTarget->IsEnabled();
        listEnabled = dlg->m_wndPropList->IsEnabled();
        ticked = dlg->m_chkUseGlobal->GetValue();
        Click(dlg->GetCancelButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(cancel.count, 1);
    EXPECT_EQ(caption, "Personal Set");
    EXPECT_FALSE(targetEnabled);
    EXPECT_FALSE(listEnabled);
    EXPECT_TRUE(ticked);
    EXPECT_EQ(task->m_szProfileName.Get(), g_GlobalSetting.m_szProfileName);
    EXPECT_EQ(task->m_szOutPath.Get(), m_dest + "holiday.mp4");
    EXPECT_FALSE(task->m_pParamRoot);

    // From the Edit menu: own settings, another profile, a size from its list, Ok.
    CModalDriver<CPersonalSetDlg> own([&](CPersonalSetDlg* dlg) {
        OwnSettingsWithProfile(dlg, "AVI XviD");
        EXPECT_TRUE(dlg->m_wndPropList->IsEnabled());
        EXPECT_EQ(dlg->m_edTarget->GetValue(), m_dest + "holiday.avi");
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "320x240"));
        Click(dlg->GetOkButton());
    });
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PERSONAL_SET)); }));
    PumpUntil([&] { return own.count == 1 && !task->m_bUseGlobalSetting; });
    PumpFor(50);
    ASSERT_EQ(own.count, 1);
    EXPECT_EQ(task->m_bUseGlobalSetting, 0);
    ASSERT_TRUE(task->m_pParamRoot);
    EXPECT_EQ(FindNode(task->m_pParamRoot.get(), "s")->SValue, "320x240");
    EXPECT_TRUE(GetParamFromTree(task->m_pParamRoot.get()).Contains("-vcodec libxvid"));
    EXPECT_EQ(task->m_szOutPath.Get(), m_dest + "holiday.avi");
    EXPECT_TRUE(task->m_szProfileName.Get().StartsWith("AVI XviD"));
    EXPECT_EQ(task->m_szSrcExt.Get(), "avi");
    // The current profile is untouched; the row shows the task's own settings.
    EXPECT_NE(CurrentCell("s")->SValue, "320x240");
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 5), task->m_szProfileName.Get());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetRowTextColor(0), std::optional<COLORREF>(0x000080));

    // Ticking the box again: the task follows the profile and its own tree is gone; clearing it
    // once more gives a fresh copy of the current tree.
    CModalDriver<CPersonalSetDlg> back([&](CPersonalSetDlg* dlg) {
        EXPECT_FALSE(dlg->m_chkUseGlobal->GetValue());
        EXPECT_EQ(dlg->m_wndPropList->GetPropertyByName("s")->GetValueAsString(), "320x240");
        for (bool follow : {true, false}) {
            dlg->m_chkUseGlobal->SetValue(follow);
            wxCommandEvent tick(wxEVT_CHECKBOX, dlg->m_chkUseGlobal->GetId());
            dlg->m_chkUseGlobal->GetEventHandler()->ProcessEvent(tick);
            if (follow) {
                EXPECT_FALSE(task->m_pParamRoot);
            }
        }
        EXPECT_EQ(dlg->m_cbProfile->GetCount(), m_dlg->m_cbProfile->GetCount());
        Click(dlg->GetCancelButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(back.count, 1);
    EXPECT_EQ(task->m_bUseGlobalSetting, 0);
    ASSERT_TRUE(task->m_pParamRoot);
    EXPECT_EQ(GetParamFromTree(task->m_pParamRoot.get()), GetParamFromTree(g_pParamRoot));
}

namespace {
// How a user leaves a dialog: with one of its buttons, with Escape, or with the window's close box
// (the window manager's delete request).
enum class Leave { Ok, Cancel, Escape, CloseBox };

void LeaveDialog(wxDialog* dlg, wxButton* ok, wxButton* cancel, Leave how) {
    ASSERT_TRUE(PumpUntil([dlg] { return dlg->IsShownOnScreen(); }));
    PumpFor(50);
    switch (how) {
    case Leave::Ok: ClickMiddleOf(ok); break;
    case Leave::Cancel: ClickMiddleOf(cancel); break;
    case Leave::Escape:
        ok->SetFocus();
        PumpFor(50);
        wxUIActionSimulator().Char(WXK_ESCAPE);
        break;
    case Leave::CloseBox: gtk_window_close(GTK_WINDOW(dlg->GetHandle())); break;
    }
}

bool AnyModalDialog() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dlg = dynamic_cast<wxDialog*>(window); dlg && dlg->IsModal()) return true;
    return false;
}
} // namespace

TEST_F(ParamsTest, DetailAndPersonalSetOpenAndCloseWithoutGtkWarnings) {
    Open();
    WriteBytes(m_dir.Path() + "a.avi", "x");
    AddTask(m_dir.Path() + "a.avi");
    SelectOnly({0});
    ScopedGtkWarningCount warnings;

    const std::pair<const char*, Leave> detailWays[] = {
        {"OK", Leave::Ok}, {"Escape", Leave::Escape}, {"close box", Leave::CloseBox}};
    for (const auto& [name, how] : detailWays) {
        SCOPED_TRACE(std::string("Detail, left with ") + name);
        CModalDriver<CParamGridDlg> driver(
            [how](CParamGridDlg* dlg) { LeaveDialog(dlg, dlg->GetOkButton(), nullptr, how); });
        ClickMiddleOf(m_dlg->m_btnDetail);
        EXPECT_TRUE(PumpUntil([&] { return driver.count == 1 && !AnyModalDialog(); }));
    }

    struct PersonalWay {
        const char* name;
        bool fromMenu; // the Edit menu's Task Info, else the Task Info button
        Leave how;
    };
    const PersonalWay personalWays[] = {{"button, OK", false, Leave::Ok},
                                        {"menu, Cancel", true, Leave::Cancel},
                                        {"button, Escape", false, Leave::Escape},
                                        {"menu, close box", true, Leave::CloseBox}};
    for (const PersonalWay& way : personalWays) {
        SCOPED_TRACE(std::string("Personal Set, ") + way.name);
        CModalDriver<CPersonalSetDlg> driver([&way](CPersonalSetDlg* dlg) {
            LeaveDialog(dlg, dlg->GetOkButton(), dlg->GetCancelButton(), way.how);
        });
        if (way.fromMenu)
            EXPECT_TRUE(ChooseFromPopup(1, 'E', false, "T"));
        else
            ClickMiddleOf(m_dlg->m_btnTaskInfo);
        EXPECT_TRUE(PumpUntil([&] { return driver.count == 1 && !AnyModalDialog(); }));
    }
    EXPECT_EQ(warnings.Count(), 0);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(ParamsTest, PersonalSetOpensOneDialogPerSelectedRowAndSurvivesItsTaskBeingDeleted) {
    Open();
    std::vector<int> ids;
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
        WriteBytes(m_dir.Path() + name, "x");
        ids.push_back(AddTask(m_dir.Path() + name));
    }
    // No row selected: no dialog.
    SelectOnly({});
    CModalDriver<CPersonalSetDlg> none([](CPersonalSetDlg* dlg) { dlg->EndModal(wxID_CANCEL); });
    m_dlg->OnPersonalSet();
    EXPECT_EQ(none.count, 0);

    // Every row selected: three dialogs, top row first; the second task's row goes while its
    // dialog is open, and Ok then stores nothing into it.
    SelectOnly({0, 1, 2});
    std::vector<int> order;
    std::weak_ptr<CTaskItem> deleted = FindTask(ids[1]);
    CModalDriver<CPersonalSetDlg> each([&](CPersonalSetDlg* dlg) {
        order.push_back(dlg->m_nTaskId);
        EXPECT_TRUE(dlg->m_strOutDir == m_dest || dlg->m_strOutDir.empty());
        if (dlg->m_nTaskId == ids[1]) {
            OwnSettingsWithProfile(dlg, "MP3");
            SelectOnly({1});
            m_dlg->OnDelete();
            EXPECT_FALSE(deleted.expired()); // the dialog still holds it
            dlg->m_edSource->SetValue(m_dir.Path() + "elsewhere.avi");
        }
        Click(dlg->GetOkButton());
    });
    m_dlg->OnPersonalSet();
    // The row of the deleted task went, so the walk moved on to the third after the second.
    EXPECT_EQ(order, (std::vector<int>{ids[0], ids[1]}));
    EXPECT_TRUE(deleted.expired());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 2);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(ParamsTest, ATaskWithItsOwnSizeAndCodecConvertsSoWhileItsNeighbourFollowsTheProfile) {
    UseRealEncoder();
    Open();
    const int ownId = AddTask(MakeClip("own.avi"));
    AddTask(MakeClip("neighbour.avi"));
    SelectOnly({0});
    CModalDriver<CPersonalSetDlg> driver([&](CPersonalSetDlg* dlg) {
        OwnSettingsWithProfile(dlg, "MP4 MPEG-4");
        EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "320x240"));
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(driver.count, 1);
    const wxString ownOut = FindTask(ownId)->m_szOutPath;
    EXPECT_EQ(ownOut, m_dest + "own.mp4");

    ASSERT_TRUE(ConvertAllLogged());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(1, 3), "Completed");

    const MediaFacts own = InspectMedia(std::string(ownOut.utf8_str()));
    ASSERT_TRUE(own.ok) << own.error;
    EXPECT_EQ(own.videoCodec, "mpeg4");
    EXPECT_EQ(own.width, 320);
    EXPECT_EQ(own.height, 240);
    const MediaFacts neighbour = InspectMedia(std::string((m_dest + "neighbour.mp4").utf8_str()));
    ASSERT_TRUE(neighbour.ok) << neighbour.error;
    EXPECT_EQ(neighbour.videoCodec, "h264");
    EXPECT_NE(neighbour.width, 320);

    const wxString text = ReadUtf16File(m_dir / "run.log");
    EXPECT_TRUE(text.Contains("-vcodec mpeg4")) << text;
    EXPECT_TRUE(text.Contains("-s 320x240")) << text;
    EXPECT_TRUE(text.Contains("-vcodec libx264")) << text;
}

TEST_F(ParamsTest, ATaskOfItsOwnAddedBeforeAnyFolderWritesIntoDestination) {
    UseRealEncoder();
    // A first start: no folder was ever chosen.
    OpenDialog();
    m_answers->Reset();
    ASSERT_EQ(m_dlg->m_edDestination->GetValue(), "");
    m_dlg->AddFile(MakeClip("own.avi"));
    m_dlg->AddFile(MakeClip("follows.avi"));
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 2);
    WaitForProbeThreads();
    const std::shared_ptr<CTaskItem> own = FindTask(1);
    SelectOnly({0});
    CModalDriver<CPersonalSetDlg> driver([](CPersonalSetDlg* dlg) {
        OwnSettingsWithProfile(dlg, "MP4 MPEG-4");
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(driver.count, 1);
    ASSERT_EQ(own->m_bUseGlobalSetting, 0);
    auto runEnded = [this] { return g_pConvertThread == nullptr && !m_dlg->m_bConverting; };

    // No folder at all: one message, in the user's language, and nothing converts.
    m_dlg->ChangeLanguage(4); // French
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil(runEnded, 60000));
    const wxString noFolder = g_SystemSettings.m_LangTable.Lookup("@310");
    EXPECT_TRUE(noFolder.StartsWith("Aucun dossier")) << noFolder;
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{noFolder});
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "");
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(1, 3), "");

    // A folder chosen now holds for both tasks: the task of its own shows it when clicked.
    TypeDestination(m_dir.Path() + "chosen");
    const wxString folder = g_GlobalSetting.m_szOutDir;
    ASSERT_EQ(folder, m_dir.Path() + "chosen");
    ClickRow(0);
    ASSERT_EQ(m_dlg->m_nCurTaskId, 1);
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), folder);
    m_answers->Reset();
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil(runEnded, 60000));
    EXPECT_TRUE(m_answers->Texts().empty());
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(row, 3), "Completed") << row;
    EXPECT_EQ(own->m_szOutPath.Get(), folder + "/own.mp4");
    EXPECT_TRUE(InspectMedia(std::string((folder + "/own.mp4").utf8_str())).ok);
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(1, 4),
              folder + "/follows." + GetProfileTargetType(g_GlobalSetting.m_szProfileName));
}

TEST_F(ParamsTest, AClickedTaskShowsItsOwnTreeAndTheHiddenListEditsIt) {
    Open();
    const int own = AddTask(m_dir.Path() + "own.avi");
    const int follows = AddTask(m_dir.Path() + "follows.avi");
    for (int id : {own, follows})
        ASSERT_TRUE(StoreFileInfo(FindTask(id), std::make_unique<CFileInfo>(), 10));
    {
        std::shared_ptr<CTaskItem> task = FindTask(own);
        task->m_bUseGlobalSetting = 0;
        task->m_pParamRoot.reset(CloneParamNode(g_pParamRoot));
        FindNode(task->m_pParamRoot.get(), "s")->SValue = "320x240";
        FindNode(task->m_pParamRoot.get(), "s")->UsedType = kUsedTypeTypedValue;
    }
    wxPropertyGridManager* list = m_dlg->m_wndPropList;
    SelectOnly({0});
    m_dlg->OnClickTaskList();
    EXPECT_EQ(list->GetPropertyByName("s")->GetValueAsString(), "320x240");
    // An edit of the hidden list goes into the first selected task's own tree.
    EXPECT_TRUE(Choose(list, "vb", "300"));
    EXPECT_EQ(FindNode(FindTask(own)->m_pParamRoot.get(), "vb")->SValue, "300k");
    EXPECT_NE(CurrentCell("vb")->SValue, "300k");

    SelectOnly({1});
    m_dlg->OnClickTaskList();
    EXPECT_EQ(list->GetPropertyByName("s")->GetValueAsString(), PresentCell(CurrentCell("s")).value);
    EXPECT_TRUE(Choose(list, "vb", "300"));
    EXPECT_EQ(CurrentCell("vb")->SValue, "300k");
}

TEST_F(ParamsTest, ATypedBitrateAboveWhatTheEncoderTakesIsRefusedAndTheHighestConverts) {
    UseRealEncoder();
    Open();
    AddTask(MakeClip("fast.avi"));
    const wxString storedBefore = CurrentCell("vb")->SValue;
    struct Seen {
        wxString before, afterRefused, afterHighest;
    } seen;
    CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
        wxPGProperty* vb = dlg->m_wndPropList->GetPropertyByName("vb");
        seen.before = vb->GetValueAsString();
        // 3 Gb/s: refused with a beep, the old value stays in the list and the tree.
        TypeInto(dlg->m_wndPropList, "vb", "3000000");
        seen.afterRefused = vb->GetValueAsString();
        TypeInto(dlg->m_wndPropList, "vb", "1000000");
        seen.afterHighest = vb->GetValueAsString();
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnDetail->Click();
    ASSERT_EQ(driver.count, 1);
    EXPECT_EQ(seen.afterRefused, seen.before);
    EXPECT_EQ(seen.afterHighest, "1000000 Kb/s");
    EXPECT_NE(storedBefore, "1000000000");
    EXPECT_EQ(CurrentCell("vb")->SValue, "1000000000");
    EXPECT_TRUE(g_GlobalSetting.m_szProfileDesc.Contains("BitRate:1000000000 Kb/s,"))
        << g_GlobalSetting.m_szProfileDesc;

    // The encoder takes the highest bitrate the list lets through.
    ASSERT_TRUE(ConvertAllLogged());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    EXPECT_TRUE(ReadUtf16File(m_dir / "run.log").Contains(" -vb 1000000000 "));
    EXPECT_TRUE(m_answers->Texts().empty());
}

// "2" typed in Kb/s is stored as 2000 bits, which reads like the list's label 2000: the list, the
// command and the converted file all keep to 2 Kb/s, not to the label's 2000 Kb/s.
TEST_F(ParamsTest, ASmallTypedBitrateIsTheRateTheListShowsAndTheFileGets) {
    UseRealEncoder();
    Open();
    AddTask(MakeClip("small.avi"));
    wxString shown;
    CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
        ASSERT_TRUE(dlg->m_wndPropList->GetPropertyByName("vb")->GetChoices().Index("2000") >= 0);
        TypeInto(dlg->m_wndPropList, "vb", "2");
        shown = dlg->m_wndPropList->GetPropertyByName("vb")->GetValueAsString();
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnDetail->Click();
    ASSERT_EQ(driver.count, 1);
    EXPECT_EQ(shown, "2 Kb/s");
    EXPECT_EQ(PresentCell(CurrentCell("vb")).value, "2 Kb/s");
    const std::vector<wxString> args = GetParamArgsFromTree(g_pParamRoot);
    const auto vb = std::find(args.begin(), args.end(), "-vb");
    ASSERT_TRUE(vb != args.end() && vb + 1 != args.end());
    EXPECT_EQ(*(vb + 1), "2000");

    ASSERT_TRUE(ConvertAllLogged());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    EXPECT_TRUE(ReadUtf16File(m_dir / "run.log").Contains(" -vb 2000 "));
    const wxString out = m_dlg->m_wndTaskList->GetItemText(0, 4);
    const MediaFacts facts = InspectMedia(std::string(out.utf8_str()));
    ASSERT_TRUE(facts.ok) << facts.error;
    ASSERT_GT(facts.duration, 0.5);
    // The whole file, sound included: far below what the label 2000 would have made of it.
    const double kbits = static_cast<double>(wxFileName(out).GetSize().ToDouble()) * 8 / facts.duration / 1000;
    EXPECT_LT(kbits, 700) << kbits;
}

// Opus takes at most 512 Kb/s in stereo: more is refused as it is typed, with the old value kept,
// so the task does not fail at conversion time.
TEST_F(ParamsTest, AnAudioBitrateTheProfilesAudioEncoderRefusesIsRefusedWhenTyped) {
    Open();
    const int id = AddTask(m_dir.Path() + "clip.avi");
    SelectOnly({0});
    struct Seen {
        wxString before, afterRefused, afterTaken;
    } seen;
    CModalDriver<CPersonalSetDlg> driver([&](CPersonalSetDlg* dlg) {
        OwnSettingsWithProfile(dlg, "WebM VP9");
        wxPGProperty* ab = dlg->m_wndPropList->GetPropertyByName("ab");
        seen.before = ab->GetValueAsString();
        TypeInto(dlg->m_wndPropList, "ab", "600");
        seen.afterRefused = ab->GetValueAsString();
        TypeInto(dlg->m_wndPropList, "ab", "500");
        seen.afterTaken = ab->GetValueAsString();
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    ASSERT_EQ(driver.count, 1);
    EXPECT_EQ(seen.afterRefused, seen.before);
    EXPECT_EQ(seen.afterTaken, "500 Kb/s");
    EXPECT_EQ(FindNode(FindTask(id)->m_pParamRoot.get(), "ab")->SValue, "500000");
}

// The picture mode a task with settings of its own converts with is the one its own list shows:
// the current profile's when its tree is copied from it, the chosen profile's when it takes one.
TEST_F(ParamsTest, ATaskWithSettingsOfItsOwnConvertsWithThePictureModeItsListShows) {
    UseRealEncoder();
    Open();
    ASSERT_EQ(g_GlobalSetting.m_nAspectMode, 3); // the default profile pads
    auto detail = [this](const char* size, const char* mode) {
        CModalDriver<CParamGridDlg> driver([&](CParamGridDlg* dlg) {
            EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", size));
            EXPECT_TRUE(Choose(dlg->m_wndPropList, "aspect", mode));
            Click(dlg->GetOkButton());
        });
        m_dlg->m_btnDetail->Click();
        ASSERT_EQ(driver.count, 1);
    };
    // Added while the profile pads; Detail then crops to 640x360; the task copies that tree.
    m_dlg->AddFile(MakeClip("copied.avi"));
    detail("640x360", "Crop to fit");
    // Added while the profile crops; the task takes another profile, which pads.
    m_dlg->AddFile(MakeClip("chosen.avi"));
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 2);

    struct Case {
        int row;
        const char* profile; // null: the copy of the current profile
        const char* shown;
        bool padded;
    } cases[] = {{0, nullptr, "Crop to fit", false}, {1, "MP4 MPEG-4", "Pad centred (black bars)", true}};
    for (const Case& c : cases) {
        SelectOnly({c.row});
        wxString shown;
        CModalDriver<CPersonalSetDlg> own([&](CPersonalSetDlg* dlg) {
            if (c.profile) {
                OwnSettingsWithProfile(dlg, c.profile);
                EXPECT_TRUE(Choose(dlg->m_wndPropList, "s", "640x360"));
            } else {
                OwnSettings(dlg);
            }
            shown = dlg->m_wndPropList->GetPropertyByName("aspect")->GetValueAsString();
            Click(dlg->GetOkButton());
        });
        m_dlg->m_btnTaskInfo->Click();
        ASSERT_EQ(own.count, 1);
        EXPECT_EQ(shown, c.shown) << c.row;
    }

    ASSERT_TRUE(ConvertAllLogged());
    const wxString log = ReadUtf16File(m_dir / "run.log");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(c.row, 3), "Completed");
        const wxString out = m_dlg->m_wndTaskList->GetItemText(c.row, 4);
        const wxString name = wxFileName(out).GetFullName();
        // The command of this task: the log line that ends with its output.
        wxString line;
        for (const wxString& l : wxSplit(log, '\n'))
            if (l.Contains(name)) line = l;
        EXPECT_EQ(line.Contains("-pad"), c.padded) << line;
        EXPECT_EQ(line.Contains("-crop"), !c.padded) << line;

        // The 4:3 test pattern in 640x360: bars at the sides when padded, the picture edge to
        // edge when cropped.
        std::vector<uint8_t> y;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadFirstFrameLuma(std::string(out.utf8_str()), y, w, h));
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 360);
        // The left edge, a few columns in.
        const double average = MeanLuma(y, w, 2, 0, 10, h);
        if (c.padded) {
            EXPECT_LT(average, 24);
        } else {
            EXPECT_GT(average, 40);
        }
    }
}

// A name longer than the file system takes (255 bytes in UTF-8), the file's or a folder's on the
// path, is refused at Ok, once, in the window's language; nothing is stored and the dialog stays.
// A name of 255 bytes is taken.
TEST_F(ParamsTest, PersonalSetRefusesANameTooLongForTheFileSystemOnceInTheUsersLanguage) {
    Open();
    m_dlg->ChangeLanguage(4); // French
    const wxString src = m_dir.Path() + "holiday.avi";
    std::shared_ptr<CTaskItem> task = AddOwnTask(src);
    ASSERT_TRUE(task);
    const wxString target = task->m_szOutPath;
    m_answers->Reset();

    const wxString french = g_SystemSettings.m_LangTable.Lookup("@350");
    ASSERT_TRUE(french.StartsWith("Le nom du fichier cible")) << french;
    // 128 letters of two bytes each are 256 bytes; 85 of three bytes are 255.
    const wxString accented = wxString(wxUniChar(0xE9), 128);
    const wxString fits = wxString(wxUniChar(0x51FA), 85);
    const struct {
        const char* what;
        wxString typed;
        bool refused;
    } cases[] = {
        {"a file name of 300 characters", m_dest + wxString('n', 296) + ".mp4", true},
        {"a file name of 128 characters and 256 bytes", m_dest + accented, true},
        {"a folder name of 256 characters", m_dest + wxString('d', 256) + "/clip.mp4", true},
        {"a file name of 255 bytes", m_dest + fits, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool stillOpen = false;
        CModalDriver<CPersonalSetDlg> driver([&](CPersonalSetDlg* dlg) {
            dlg->m_edTarget->GetTextCtrl()->ChangeValue(c.typed);
            Click(dlg->GetOkButton());
            PumpFor(50);
            stillOpen = dlg->IsModal();
            if (stillOpen) Click(dlg->GetCancelButton());
        });
        m_dlg->m_btnTaskInfo->Click();
        ASSERT_EQ(driver.count, 1);
        EXPECT_EQ(stillOpen, c.refused);
        if (c.refused) {
            EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{french});
            EXPECT_EQ(task->m_szOutPath.Get(), target);
        } else {
            EXPECT_TRUE(m_answers->Texts().empty());
            EXPECT_EQ(task->m_szOutPath.Get(), c.typed);
        }
        m_answers->Reset();
    }
}

// A target typed in Personal Set is the task's output path only when it is a full path of a file
// that fits the record; otherwise Ok says why and keeps the dialog open, and nothing of the dialog is stored.
TEST_F(ParamsTest, PersonalSetRefusesARelativeOrOverlongTargetAndStoresNothing) {
    Open();
    const wxString src = m_dir.Path() + "holiday.avi";
    WriteBytes(m_dir.Path() + "other.avi", "x");
    std::shared_ptr<CTaskItem> task = AddOwnTask(src);
    ASSERT_TRUE(task);
    const wxString target = task->m_szOutPath;
    ASSERT_EQ(target, m_dest + "holiday.mp4");
    m_answers->Reset();

    const CLangTable& lang = g_SystemSettings.m_LangTable;
    const wxString tooLong = m_dest + wxString('n', 1000 - m_dest.length()) + ".mp4";
    struct Case {
        wxString typed;
        wxString message;
    } cases[] = {
        {"out.mp4", FormatStrings(lang.Lookup("@320"), {"out.mp4"})},
        {"videos/out.mp4", FormatStrings(lang.Lookup("@320"), {"videos/out.mp4"})},
        {tooLong, lang.Lookup("@321")},
        // A folder, with its "/" or without (holiday.avi's own folder exists)
        {m_dir.Path() + "later/", FormatStrings(lang.Lookup("@322"), {m_dir.Path() + "later/"})},
        {m_dir.Path(), FormatStrings(lang.Lookup("@322"), {m_dir.Path()})},
        {wxString(m_dir.Path()).RemoveLast(), FormatStrings(lang.Lookup("@322"), {wxString(m_dir.Path()).RemoveLast()})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.Left(40));
        ASSERT_FALSE(c.message.empty());
        bool stillOpen = false;
        CModalDriver<CPersonalSetDlg> driver([&](CPersonalSetDlg* dlg) {
            // A new source in the same dialog: refused with the target, it is not taken either.
            dlg->m_edSource->GetTextCtrl()->ChangeValue(m_dir.Path() + "other.avi");
            wxTextCtrl* edit = dlg->m_edTarget->GetTextCtrl();
            edit->SetFocus();
            edit->SelectAll();
            PumpFor(30);
            if (c.typed.length() < 100) {
                wxUIActionSimulator().Text(c.typed.utf8_str());
            } else {
                edit->ChangeValue(c.typed); // pasted
            }
            PumpFor(50);
            Click(dlg->GetOkButton());
            PumpFor(50);
            stillOpen = dlg->IsModal();
            EXPECT_EQ(edit->GetValue(), c.typed);
            if (stillOpen) Click(dlg->GetCancelButton());
        });
        m_dlg->m_btnTaskInfo->Click();
        ASSERT_EQ(driver.count, 1);
        EXPECT_TRUE(stillOpen);
        const std::vector<wxString> texts = m_answers->Texts();
        ASSERT_EQ(texts, std::vector<wxString>{c.message});
        EXPECT_TRUE(texts[0].Contains(c.typed.length() < 100 ? c.typed : wxString("999")));
        EXPECT_EQ(task->m_szOutPath.Get(), target);
        EXPECT_EQ(task->m_szSrcPath.Get(), src);
        EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 4), target);
        m_answers->Reset();
    }

    // A full path is stored as typed.
    CModalDriver<CPersonalSetDlg> good([&](CPersonalSetDlg* dlg) {
        dlg->m_edTarget->GetTextCtrl()->ChangeValue(m_dest + "fine.mp4");
        Click(dlg->GetOkButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    EXPECT_EQ(task->m_szOutPath.Get(), m_dest + "fine.mp4");
    EXPECT_TRUE(m_answers->Texts().empty());
}
