// Entry point of GUI test suites: a plain wx application under the test display, then the tests.
#include "gui_test_runner.h"

#include <wx/app.h>

namespace {
class CTestApp : public wxApp {
  public:
    bool OnInit() override { return true; }
};
} // namespace

int main(int argc, char** argv) {
    return RunGuiTests(argc, argv, [] { return static_cast<wxApp*>(new CTestApp); });
}
