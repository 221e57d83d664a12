// The task map, its lock, the probe queue and the operations that keep them consistent.
#include "task_item.h"

CTaskMap g_TaskMap;
std::recursive_mutex g_TaskLock;
std::vector<unsigned> g_ProbeQueue;

std::shared_ptr<CTaskItem> FindTask(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    auto it = g_TaskMap.find(TaskKey(id));
    return it == g_TaskMap.end() ? nullptr : it->second;
}

bool InsertTask(unsigned id, std::shared_ptr<CTaskItem> task) {
    if (!task) return false;
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    auto [it, inserted] = g_TaskMap.try_emplace(TaskKey(id), std::move(task));
    return inserted;
}

void FreeTask(unsigned id) {
    std::shared_ptr<CTaskItem> released;
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        auto it = g_TaskMap.find(TaskKey(id));
        if (it == g_TaskMap.end()) return;
        released = std::move(it->second);
        g_TaskMap.erase(it);
    }
    // The record (and its tree) is freed here, outside the lock, unless a worker holds it.
}

void FreeAllTasks() {
    CTaskMap released;
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        released.swap(g_TaskMap);
    }
}

namespace {

// Whether `task` is the task the map holds (under its key). Call with g_TaskLock held.
bool IsInMap(const std::shared_ptr<CTaskItem>& task) {
    for (const auto& [key, held] : g_TaskMap)
        if (held == task) return true;
    return false;
}

} // namespace

bool StoreFileInfo(const std::shared_ptr<CTaskItem>& task, std::unique_ptr<CFileInfo> info,
                   std::optional<int> duration) {
    if (!task) return false;
    std::unique_ptr<CFileInfo> replaced;
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    if (!IsInMap(task)) return false;
    replaced = std::move(task->m_pFileInfo);
    task->m_pFileInfo = std::move(info);
    if (duration) task->m_nDuration = *duration;
    return true;
}

std::optional<CFileInfo> CopyFileInfo(const CTaskItem& task) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    if (!task.m_pFileInfo) return std::nullopt;
    return *task.m_pFileInfo;
}

std::optional<CTaskSnapshot> SnapshotTask(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    auto it = g_TaskMap.find(TaskKey(id));
    if (it == g_TaskMap.end()) return std::nullopt;
    const CTaskItem& task = *it->second;
    CTaskSnapshot snap;
    snap.m_pTask = it->second;
    snap.m_strSrcPath = task.m_szSrcPath;
    snap.m_strOutPath = task.m_szOutPath;
    snap.m_bUseGlobalSetting = task.m_bUseGlobalSetting;
    snap.m_nAspectMode = task.m_nAspectMode;
    snap.m_nStartTime = task.m_nStartTime;
    snap.m_nStopTime = task.m_nStopTime;
    snap.m_nClipLength = task.m_nClipLength;
    if (task.m_pParamRoot) snap.m_pParamRoot.reset(CloneParamNode(task.m_pParamRoot.get()));
    if (task.m_pFileInfo) snap.m_FileInfo = *task.m_pFileInfo;
    return snap;
}

bool StoreOutPath(const std::shared_ptr<CTaskItem>& task, const wxString& outPath) {
    if (!task) return false;
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    if (!IsInMap(task)) return false;
    task->m_szOutPath = outPath;
    return true;
}
