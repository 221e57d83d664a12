// The application object: start-up, the modal main dialog, and the Exit command.
#pragma once

#include "command_ids.h"

#include <vector>
#include <wx/app.h>

class CCorvaneApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;

    // Runs the start-up sequence and the main dialog; false in every case, so the process ends.
    bool InitInstance();

    // Fills `files` with the paths named on the command line.
    void ParseCommandLineFiles(std::vector<wxString>* files);

    // ID_APP_EXIT: asks, then closes the main dialog as its close box does.
    void OnAppExit();
};

wxDECLARE_APP(CCorvaneApp);

// Runs the program with the process's arguments (every one after the program's name is a file
// path) and returns its exit status: what main does.
int RunProgram(int argc, char** argv);

// The application object, as the rest of the program names it.
#define theApp wxGetApp()

