// Runs a GUI suite's tests under a wx application of the suite's choosing.
#pragma once

class wxApp;

// Starts wx on the test display with the application `makeApp` builds (its OnInit runs), installs
// the window services and runs every test; the result is the tests' exit status.
int RunGuiTests(int argc, char** argv, wxApp* (*makeApp)());
