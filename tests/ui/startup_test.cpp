// What the program loads when it starts: GTK without OpenGL.
#include "dialog_fixture.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

namespace {
// The mapped files of this process that belong to OpenGL: the GLX dispatch, Mesa's drivers and
// the LLVM they bring.
std::set<std::string> OpenGlMappings() {
    std::set<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const std::string path = line.substr(slash);
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.rfind("libGLX", 0) == 0 || name.rfind("libLLVM", 0) == 0 ||
            path.find("/dri/") != std::string::npos)
            found.insert(path);
    }
    return found;
}
} // namespace

// GDK would open OpenGL at start only to choose visuals (with Mesa about 55 MiB of driver and
// LLVM); the window and the preview draw without it. The switch is taken back from the
// environment once GTK is up, so programs the window starts keep the desktop's settings.
TEST_F(MainDialogTest, StartsWithoutOpenGlAndLeavesTheEnvironmentAsItWas) {
    OpenDialog();
    PumpFor(300); // the player library starts once the window is up
    EXPECT_EQ(OpenGlMappings(), std::set<std::string>());
    EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
}
