// A test's own application folder for the conversion engine: the run log, the encoder program
// and the run mode point at it, and the task globals start and end empty.
#pragma once

#include "paths.h"
#include "probe.h"
#include "startup.h"
#include "task_item.h"
#include "test_support.h"

#include <filesystem>
#include <mutex>
#include <string>

class ScopedConversionEnv {
  public:
    explicit ScopedConversionEnv(const wxString& runMode = wxString())
        : m_app(m_dir.Path()), m_savedAppDir(g_strAppDir), m_savedRunMode(g_SystemSettings.m_strRunMode) {
        g_strAppDir = m_dir.Path();
        g_SystemSettings.m_strRunMode = runMode;
        ClearTasks();
    }
    ~ScopedConversionEnv() {
        WaitForProbeThreads();
        ClearTasks();
        g_strAppDir = m_savedAppDir;
        g_SystemSettings.m_strRunMode = m_savedRunMode;
    }

    const wxString& Dir() const { return m_dir.Path(); }
    wxString operator/(const wxString& name) const { return m_dir / name; }

    // A shell script standing in for the encoder program in the application folder.
    void InstallFakeEncoder(const std::string& body) const {
        WriteScript(m_dir / "zarvocore.exe", body + "\n");
    }

    // The real encoder program of the build, linked into the application folder.
    void InstallRealEncoder() const {
        std::filesystem::create_symlink(CORVANE_APP_DIR "zarvocore.exe",
                                        std::string((m_dir / "zarvocore.exe").utf8_str()));
    }

    static void ClearTasks() {
        FreeAllTasks();
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        g_ProbeQueue.clear();
    }

  private:
    TempDir m_dir;
    ScopedAppFolder m_app;
    wxString m_savedAppDir;
    wxString m_savedRunMode;
};

// Adds a task for `path` under `id` and queues it for the probe thread.
inline std::shared_ptr<CTaskItem> AddQueuedTask(unsigned id, const wxString& path) {
    auto task = std::make_shared<CTaskItem>();
    task->m_szSrcPath = path;
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    InsertTask(id, task);
    g_ProbeQueue.push_back(id);
    return task;
}
