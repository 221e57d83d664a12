// The process entry's work: arguments decoded as UTF-8, GTK on X11 without OpenGL, then the
// application object.
#include "corvane_app.h"

#include "startup.h"
#include "ui_services_wx.h"

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CCorvaneApp);

int RunProgram(int argc, char** argv) {
    // GTK on X11, without GDK's OpenGL probe; OnInit takes the switch back out of the environment.
    PrepareGtkStart();
    // File names are UTF-8 here whatever the locale says; wx would decode them by the locale.
    std::vector<wxString> args;
    DecodeProgramArguments(argc, argv, &args, &g_UnreadableArgs);
    if (!args.empty()) g_ProgramArgs.assign(args.begin() + 1, args.end());
    // The toolkit gets the program's name alone: GTK takes arguments such as "--display=:1.mp4"
    // or "--name=x.mp4" for its own options, so a file of that name would stop the start or
    // vanish. Every argument is a file path, read from g_ProgramArgs.
    std::wstring name = args.empty() ? std::wstring() : args[0].ToStdWstring();
    wchar_t* wideArgv[] = {name.data(), nullptr};
    int wideArgc = 1;
    return wxEntry(wideArgc, wideArgv);
}
