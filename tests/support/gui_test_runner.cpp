// Runs GUI tests: a wx application under the test display, then the tests.
#include "gui_test_runner.h"

#include "ui_services_wx.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

int RunGuiTests(int argc, char** argv, wxApp* (*makeApp)()) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // GTK starts as in the program.
    PrepareGtkStart();
    wxApp::SetInstance(makeApp());
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) return 1;
    EndGtkStart();
    wxTheApp->CallOnInit();
    InstallWxUiServices();
    int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
