// Entry point of the suite that runs the main window under the program's own application object.
#include "corvane_app.h"
#include "gui_test_runner.h"

int main(int argc, char** argv) {
    return RunGuiTests(argc, argv, [] { return static_cast<wxApp*>(new CCorvaneApp); });
}
