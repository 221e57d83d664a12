// The application object and the process entry.
#include "corvane_app.h"

#include "command_ids.h"
#include "corvane_dlg.h"
#include "msgbox.h"
#include "profile_list.h"
#include "registry.h"
#include "startup.h"
#include "ui_services_wx.h"

#include <gdk/gdk.h>
#include <glib.h>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CCorvaneApp);

namespace {
// Whether main() turned GDK's OpenGL off for this process only (see main()).
bool g_bGdkGlDisabledHere = false;
} // namespace

bool CCorvaneApp::OnInit() {
    // The application's name is the executable's, so message boxes and the registry use it.
    SetAppName(GetApplicationName());
    // GTK has read it by now; programs started from here (file manager, browser) keep their own.
    if (s_bGdkGlDisabledHere) g_unsetenv("GDK_GL");
    // GTK has read it by now; programs started from here (file manager, browser) keep their own.
    if (g_bGdkGlDisabledHere) g_unsetenv("GDK_GL");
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
    SetRegistryKey("Zarvo Video Applications1");
    ParseCommandLineFiles(&g_CmdLineFiles);
    InitProductStrings();
    g_SystemSettings.Load();
    SelectStartupLanguage(&g_SystemSettings);
    if (const wxString unreadable = UnreadableArgumentsMessage(g_UnreadableArgs); !unreadable.empty())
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
    std::vector<wxString> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    ParseCommandLineText(BuildCommandLine(args), files);
}

void CCorvaneApp::OnAppExit() {
    if (AppMessageBox(wxString::FromUTF8("确认退出？"), MB_OKCANCEL) != IDOK) return;
    if (wxWindow* main = GetTopWindow()) main->Close();
}

int main(int argc, char** argv) {
    // The preview draws into an X11 window, so GTK must use its X11 backend even under Wayland.
    gdk_set_allowed_backends("x11");
    // The window draws with Cairo and never asks GDK for OpenGL, yet GDK probes GLX when it opens
    // the display to choose its visuals: without a GPU driver that loads Mesa's software
    // rasteriser and LLVM, a third of a second before the window can show. A user's own GDK_GL
    // setting is left as it is.
    if (!g_getenv("GDK_GL")) g_bGdkGlDisabledHere = g_setenv("GDK_GL", "disable", FALSE);
    // File names are UTF-8 here whatever the locale says; wx would decode them by the locale.
    std::vector<wxString> args;
    DecodeProgramArguments(argc, argv, &args, &g_UnreadableArgs);
    std::vector<std::wstring> wide(args.size());
    std::vector<wchar_t*> wideArgv;
    for (size_t i = 0; i < args.size(); ++i) {
        wide[i] = args[i].ToStdWstring();
        wideArgv.push_back(wide[i].data());
    }
    wideArgv.push_back(nullptr);
    int wideArgc = static_cast<int>(args.size());
    return wxEntry(wideArgc, wideArgv.data());
}
