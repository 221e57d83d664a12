// Task records, the task map, the lock that guards it and the probe queue.
//
// Threads and ownership:
// - g_TaskMap holds each task through a shared_ptr. Deleting a row or closing the window only
//   removes the entry; a probe or conversion worker that took the task keeps it alive until it
//   lets go, so freeing a task never pulls memory from under a worker.
// - g_TaskLock guards g_TaskMap and g_ProbeQueue, and every field that a worker and the
//   user-interface thread both touch:
//   * written by workers: m_pFileInfo and m_nDuration (probe thread, conversion run) and
//     m_szOutPath (the run: the file it writes). Workers store a probe's result
//     only through StoreFileInfo, which drops it when the task is no longer in the map (its row
//     was deleted while the probe ran). The user-interface thread reads these under the lock
//     (CopyFileInfo copies the file information).
//   * read by workers: m_szSrcPath, m_szOutPath, m_szOutDir, m_bUseGlobalSetting, m_pParamRoot,
//     m_nAspectMode, m_nStartTime, m_nStopTime, m_nClipLength. A worker copies them under the
//     lock when it takes the task; the user-interface thread changes them only while holding it.
//   Other fields belong to the user-interface thread alone.
// - Nothing that waits on the user-interface thread may run while g_TaskLock is held.
#pragma once

#include "file_info.h"
#include "fixed_text.h"
#include "param_tree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>
#include <wx/string.h>

// One task: one input file in the task list. Created cleared (texts empty, numbers 0, no file
// information, no own tree); texts longer than their field are cut, never overrun.
struct CTaskItem {
    CTaskItem() = default;
    CTaskItem(const CTaskItem&) = delete;
    CTaskItem& operator=(const CTaskItem&) = delete;

    CFixedText<1000> m_szSrcPath;           // full path of the input file
    CFixedText<1000> m_szSrcTitle;          // the input's name without its last extension
    CFixedText<1000> m_szSrcDir;            // the input's folder, ending in "/"
    CFixedText<1000> m_szOutDir;            // the output folder current when the row was inserted
    CFixedText<1000> m_szOutPath;           // full path of the output file
    CFixedText<1000> m_szProfileName;       // the task's profile as the profile box shows it
    CFixedText<1000> m_szProfilePath;       // that profile's parameter file
    CFixedText<11> m_szSrcExt;              // the input's extension, lower case, without the dot
    CFixedText<2001> m_szExtra;             // a copy of the global setting's extra text
    CFixedText<2001> m_szTaskNote;          // a note that stays empty
    CFixedText<2001> m_szProfileDesc;       // the one-line description of the profile
    int m_nClipLength = 0;                  // seconds between trim start and stop; 0 = whole file
    int m_nDuration = 0;                    // whole seconds of the file; 0 until probed (g_TaskLock)
    std::unique_ptr<CFileInfo> m_pFileInfo; // none until probed (g_TaskLock)
    CFixedText<22> m_szSize;                // "%dKB"
    int m_nAspectMode = 0;                  // picture mode: the profile's when added, else its own tree's
    int m_bUseGlobalSetting = 0;            // 1: follows the current profile; 0: settings of its own
    int m_nStartTime = 0;                   // trim start in seconds; 0 = from the beginning
    int m_nStopTime = 0;                    // trim stop in seconds; 0 = to the end
    // Declared last so that it is freed first: a task frees its tree, then its file
    // information, then itself.
    ParamTreePtr m_pParamRoot; // the task's own tree, when it has settings of its own
};

using CTaskMap = std::map<std::uint16_t, std::shared_ptr<CTaskItem>>;

// Task id → record, keyed by the id's low 16 bits.
extern CTaskMap g_TaskMap;
// Held while a task is inserted, while the probe thread takes the queue, and around the
// fields that workers write back. Re-entrant, as the critical section it stands for.
extern std::recursive_mutex g_TaskLock;
// Ids of tasks waiting for the probe thread.
extern std::vector<unsigned> g_ProbeQueue;

inline std::uint16_t TaskKey(unsigned id) {
    return static_cast<std::uint16_t>(id & 0xFFFFu);
}

// The task with this id, or null. Takes g_TaskLock.
std::shared_ptr<CTaskItem> FindTask(unsigned id);

// Puts a task into the map under its id's key. Refuses (false) when the key already holds a
// task: from id 65536 on ids share keys, and a new task must not replace a living one.
// Takes g_TaskLock.
bool InsertTask(unsigned id, std::shared_ptr<CTaskItem> task);

// Frees a task: removes it from the map. Its tree, its file information and the record go
// when the last worker holding it lets go (at once when none does). Takes g_TaskLock.
void FreeTask(unsigned id);

// Frees every task, as when the window closes. Takes g_TaskLock.
void FreeAllTasks();

// Whether a task in the map has exactly this input path (compared character by character, case
// included). Answered from an index of the listed paths that InsertTask, FreeTask and
// FreeAllTasks keep in step with the map, so it costs the same for 10 tasks as for 10,000.
// Takes g_TaskLock.
bool IsSourcePathListed(const wxString& path);

// Gives `task` a new input path. A task in the map is indexed under the new path from now on,
// so its input path is changed through here only. Takes g_TaskLock.
void SetTaskSourcePath(CTaskItem& task, const wxString& path);

// Stores a probe's result into `task` under g_TaskLock: the record becomes the task's file
// information, and `duration`, when given, its duration. Dropped (false) when the task is no
// longer the one in the map under its key: its row was deleted while the probe ran.
bool StoreFileInfo(const std::shared_ptr<CTaskItem>& task, std::unique_ptr<CFileInfo> info,
                   std::optional<int> duration = std::nullopt);

// A copy of the task's file information, read under g_TaskLock; nothing when it has none.
std::optional<CFileInfo> CopyFileInfo(const CTaskItem& task);

// What a worker reads of a task, copied under g_TaskLock in one step, with the task itself kept
// alive for storing results back.
struct CTaskSnapshot {
    std::shared_ptr<CTaskItem> m_pTask;
    wxString m_strSrcPath;
    wxString m_strOutPath;
    wxString m_strOutDir;
    int m_bUseGlobalSetting = 0;
    int m_nAspectMode = 0;
    int m_nStartTime = 0;
    int m_nStopTime = 0;
    int m_nClipLength = 0;
    ParamTreePtr m_pParamRoot;           // a copy of the task's own tree, when it has one
    std::optional<CFileInfo> m_FileInfo; // a copy of its file information, when it has one
};

// The snapshot of the task with this id; nothing when the map holds none.
std::optional<CTaskSnapshot> SnapshotTask(unsigned id);

// Stores a worker's output path into `task` under g_TaskLock; dropped (false) when the task is
// no longer in the map.
bool StoreOutPath(const std::shared_ptr<CTaskItem>& task, const wxString& outPath);
