// The program as a command line starts it, for the tests of its arguments: once the main window
// is up, it prints the input path of every task, one a line in the order they were added, and
// closes the window. Its application folder is the one CORVANE_TEST_APP_FOLDER names (ending in
// "/"); its registry values and its path-message socket stay in that folder too.
#include "corvane_app.h"
#include "corvane_dlg.h"
#include "ipc.h"
#include "registry.h"
#include "task_item.h"
#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <wx/app.h>
#include <wx/eventfilter.h>

namespace {
// Waits for the first idle time of the shown main window, the tasks of the command line added.
class CTaskReporter : public wxEventFilter {
  public:
    int FilterEvent(wxEvent& event) override {
        if (m_reported || event.GetEventType() != wxEVT_IDLE || !wxTheApp) return Event_Skip;
        auto* dlg = dynamic_cast<CCorvaneDlg*>(wxTheApp->GetTopWindow());
        if (!dlg || !dlg->IsShown()) return Event_Skip;
        m_reported = true;
        wxTheApp->CallAfter([dlg] {
            {
                std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
                for (const auto& entry : g_TaskMap)
                    std::printf("%s\n", entry.second->m_szSrcPath.Get().utf8_str().data());
            }
            std::fflush(stdout);
            dlg->Close();
        });
        return Event_Skip;
    }

  private:
    bool m_reported = false;
};
} // namespace

int main(int argc, char** argv) {
    const char* folder = std::getenv("CORVANE_TEST_APP_FOLDER");
    if (!folder) return 2;
    const wxString appFolder = wxString::FromUTF8(folder);
    ScopedAppFolder app(appFolder);
    SetRegistryFolderForTesting(appFolder + "config");
    SetIpcSocketPathForTesting(appFolder + "corvane.sock");
    CTaskReporter reporter;
    wxEvtHandler::AddFilter(&reporter);
    const int status = RunProgram(argc, argv);
    wxEvtHandler::RemoveFilter(&reporter);
    return status;
}
