// The process entry: arguments decoded as UTF-8, GTK on X11, then the application object.
#include "corvane_app.h"

#include "startup.h"

#include <gdk/gdk.h>
#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(CCorvaneApp);

int main(int argc, char** argv) {
    // The preview draws into an X11 window, so GTK must use its X11 backend even under Wayland.
    gdk_set_allowed_backends("x11");
    // The window draws with Cairo and never asks GDK for OpenGL, yet GDK probes GLX when it opens
    // the display to choose its visuals: without a GPU driver that loads Mesa's software
    // rasteriser and LLVM, a third of a second before the window can show. A user's own GDK_GL
    // setting is left as it is.
    if (!g_getenv("GDK_GL")) CCorvaneApp::s_bGdkGlDisabledHere = g_setenv("GDK_GL", "disable", FALSE);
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
