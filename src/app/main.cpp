// The process entry: arguments decoded as UTF-8, GTK on X11 without OpenGL, then the application
// object.
#include "corvane_app.h"

#include "startup.h"
#include "ui_services_wx.h"

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CCorvaneApp);

int main(int argc, char** argv) {
    // GTK on X11, without GDK's OpenGL probe; OnInit takes the switch back out of the environment.
    PrepareGtkStart();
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
