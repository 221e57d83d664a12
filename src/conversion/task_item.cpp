// The task map, its lock, the probe queue and the operations that keep them consistent.
#include "task_item.h"

#include <string_view>
#include <unordered_map>

CTaskMap g_TaskMap;
std::recursive_mutex g_TaskLock;
std::vector<unsigned> g_ProbeQueue;

namespace {

// The hashes of the map's tasks' input paths → their keys, guarded by g_TaskLock. Only the hash
// is kept (a task holds its path already); a lookup compares the paths of the keys it finds, so
// two paths that differ only in case are never taken for one another.
size_t PathHash(const wxString& path) {
    return std::hash<std::wstring_view>()(std::wstring_view(path.wc_str(), path.length()));
}
std::unordered_multimap<size_t, std::uint16_t>& PathIndex() {
    static auto* index = new std::unordered_multimap<size_t, std::uint16_t>;
    return *index;
}

// Removes the entry of `task` under `key`. Call with g_TaskLock held.
void UnindexTask(std::uint16_t key, const CTaskItem& task) {
    auto [first, last] = PathIndex().equal_range(PathHash(task.m_szSrcPath.Get()));
    for (auto it = first; it != last; ++it) {
        if (it->second == key) {
            PathIndex().erase(it);
            return;
        }
    }
}

} // namespace

std::shared_ptr<CTaskItem> FindTask(unsigned id) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    auto it = g_TaskMap.find(TaskKey(id));
    return it == g_TaskMap.end() ? nullptr : it->second;
}

bool InsertTask(unsigned id, std::shared_ptr<CTaskItem> task) {
    if (!task) return false;
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    const size_t hash = PathHash(task->m_szSrcPath.Get());
    auto [it, inserted] = g_TaskMap.try_emplace(TaskKey(id), std::move(task));
    if (inserted) PathIndex().emplace(hash, TaskKey(id));
    return inserted;
}

void FreeTask(unsigned id) {
    std::shared_ptr<CTaskItem> released;
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        auto it = g_TaskMap.find(TaskKey(id));
        if (it == g_TaskMap.end()) return;
        if (it->second) UnindexTask(it->first, *it->second);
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
        PathIndex().clear();
    }
}

bool IsSourcePathListed(const wxString& path) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    auto [first, last] = PathIndex().equal_range(PathHash(path));
    for (auto it = first; it != last; ++it) {
        auto held = g_TaskMap.find(it->second);
        if (held != g_TaskMap.end() && held->second && held->second->m_szSrcPath.Get() == path) return true;
    }
    return false;
}

namespace {

// The key under which the map holds `task`, found through its path's index entries; nothing when
// the map does not hold it (its row was deleted). Call with g_TaskLock held.
std::optional<std::uint16_t> KeyInMap(const CTaskItem& task) {
    auto [first, last] = PathIndex().equal_range(PathHash(task.m_szSrcPath.Get()));
    for (auto it = first; it != last; ++it) {
        auto held = g_TaskMap.find(it->second);
        if (held != g_TaskMap.end() && held->second.get() == &task) return it->second;
    }
    return std::nullopt;
}

bool IsInMap(const std::shared_ptr<CTaskItem>& task) { return KeyInMap(*task).has_value(); }

} // namespace

void SetTaskSourcePath(CTaskItem& task, const wxString& path) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    const std::optional<std::uint16_t> key = KeyInMap(task);
    if (key) UnindexTask(*key, task);
    task.m_szSrcPath = path;
    if (key) PathIndex().emplace(PathHash(path), *key);
}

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
    snap.m_strOutDir = task.m_szOutDir;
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
