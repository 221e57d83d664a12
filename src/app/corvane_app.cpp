// The application object: start-up, the modal main dialog and the Exit command.
#include "corvane_app.h"

#include "command_ids.h"
#include "corvane_dlg.h"
#include "msgbox.h"
#include "profile_list.h"
#include "registry.h"
#include "startup.h"
#include "ui_services_wx.h"

#include <string>
#include <vector>

bool CCorvaneApp::OnInit() {
    // GTK has read its start settings by now; programs started from here keep the desktop's own.
    EndGtkStart();
    // The application's name is the executable's, so message boxes and the registry use it.
    SetAppName(GetApplicationName());
    InstallWxUiServices();
    // The main dialog leaves the Exit command (menu item and button) to the application object:
    // unhandled commands travel on from the top-level window to here.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnAppExit(); }, ToWxId(ID_APP_EXIT));
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAppExit(); }, ToWxId(ID_APP_EXIT));
    return true;
}

int CCorvaneApp::OnRun() {
    InitInstance();
    return 0;
}

bool CCorvaneApp::InitInstance() {
    // Every file of the program is found in its folder: without it nothing would work as it should.
    if (const wxString problem = ApplicationFolderProblem(); !problem.empty()) {
        AppMessageBox(problem, MB_OK | MB_ICONERROR);
        return false;
    }
    SetRegistryKey(kRegistryKey);
    ParseCommandLineFiles(&g_CmdLineFiles);
    InitProductStrings();
    g_SystemSettings.Load();
    SelectStartupLanguage(&g_SystemSettings);
    if (const wxString unreadable = UnreadableNamesMessage(g_UnreadableArgs); !unreadable.empty())
        AppMessageBox(unreadable, MB_OK | MB_ICONWARNING);
    g_strWindowTitle = g_strProductTitle;

    CCorvaneDlg dlg(nullptr);
    SetTopWindow(&dlg);
    ClearGlobalSetting();
    dlg.DoModal();
    SetTopWindow(nullptr);
    return false;
}

void CCorvaneApp::ParseCommandLineFiles(std::vector<wxString>* files) {
    ParseCommandLineText(BuildCommandLine(g_ProgramArgs), files);
}

void CCorvaneApp::OnAppExit() {
    if (AppMessageBox(wxString::FromUTF8("确认退出？"), MB_OKCANCEL) != IDOK) return;
    if (wxWindow* main = GetTopWindow()) main->Close();
}
