// Task records: field limits, the map and its keys, and freeing while a worker holds a task.
#include "conversion_env.h"
#include "task_item.h"

#include <gtest/gtest.h>

namespace {

TEST(TaskItem, StartsClearedAndCutsTextsThatDoNotFit) {
    CTaskItem task;
    EXPECT_TRUE(task.m_szSrcPath.IsEmpty());
    EXPECT_EQ(task.m_nDuration + task.m_nClipLength + task.m_nStartTime + task.m_nStopTime, 0);
    EXPECT_EQ(task.m_nAspectMode + task.m_bUseGlobalSetting, 0);
    EXPECT_FALSE(task.m_pFileInfo);
    EXPECT_FALSE(task.m_pParamRoot);

    // m_szSrcPath holds 999 characters. Assigning 1001 keeps the first 999, so text that is too
    // long is cut rather than refused.
    task.m_szSrcPath = wxString('p', 999);
    EXPECT_EQ(task.m_szSrcPath.Len(), 999u);
    task.m_szSrcPath = wxString('p', 998) + "xyz";
    EXPECT_EQ(task.m_szSrcPath.Get(), wxString('p', 998) + "x");
    // m_szSrcExt keeps 10 characters: "clips/readme.txt" becomes "clips/read".
    task.m_szSrcExt = "clips/readme.txt";
    EXPECT_EQ(task.m_szSrcExt.Get(), "clips/read");
    // Of the 32 characters, m_szSize keeps 21.
    task.m_szSize = wxString('9', 30) + "KB";
    EXPECT_EQ(task.m_szSize.Len(), 21u);
    task.m_szProfileDesc = wxString('d', 2500);
    EXPECT_EQ(task.m_szProfileDesc.Len(), 2000u);

    // Fits accepts a 10-character text and refuses 11, so the template size is one more than the
    // longest text that fits.
    EXPECT_TRUE(CFixedText<11>::Fits("0123456789"));
    EXPECT_FALSE(CFixedText<11>::Fits("0123456789a"));
}

TEST(TaskMap, KeysAreTheLowSixteenBitsAndALivingTaskIsNeverReplaced) {
    ScopedConversionEnv env;
    auto first = std::make_shared<CTaskItem>();
    ASSERT_TRUE(InsertTask(1, first));
    EXPECT_EQ(FindTask(1), first);
    // 65537 is 0x10001, whose low 16 bits are 1, so it finds the task stored under 1.
    EXPECT_EQ(FindTask(65537), first); // shares key 1
    EXPECT_EQ(FindTask(2), nullptr);

    auto later = std::make_shared<CTaskItem>();
    // Key 1 still holds a living task, so the insert is refused and the first task stays.
    EXPECT_FALSE(InsertTask(65537, later));
    EXPECT_EQ(FindTask(1), first);
    FreeTask(1);
    // FreeTask emptied key 1, so the same id is accepted now.
    EXPECT_TRUE(InsertTask(65537, later));
    EXPECT_EQ(FindTask(1), later);
    // A null task is refused.
    EXPECT_FALSE(InsertTask(3, nullptr));
}

TEST(TaskMap, FreedTaskLivesOnWhileAWorkerHoldsIt) {
    ScopedConversionEnv env;
    auto task = std::make_shared<CTaskItem>();
    task->m_pFileInfo = std::make_unique<CFileInfo>();
    task->m_pParamRoot.reset(new CMpegStructs);
    ASSERT_TRUE(InsertTask(7, task));
    // The weak pointer watches the task's lifetime without keeping it alive.
    std::weak_ptr<CTaskItem> watch = task;

    std::shared_ptr<CTaskItem> worker = FindTask(7);
    task.reset();
    // The map entry and the test's own pointer are gone, but the worker's shared pointer keeps the
    // task alive.
    FreeTask(7);
    EXPECT_EQ(FindTask(7), nullptr);
    ASSERT_FALSE(watch.expired());
    worker->m_szSrcPath = "still usable"; // the worker's copy is valid memory
    worker.reset();
    // Releasing the last owner destroys the task.
    EXPECT_TRUE(watch.expired());

    FreeTask(7); // a second free of a missing id does nothing
}

TEST(TaskMap, WorkerResultsReachOnlyTasksStillInTheMap) {
    ScopedConversionEnv env;
    auto task = std::make_shared<CTaskItem>();
    ASSERT_TRUE(InsertTask(3, task));

    auto info = std::make_unique<CFileInfo>();
    info->m_szDurationSec = "2.0";
    // Given a duration, StoreFileInfo sets m_nDuration as well. CopyFileInfo hands back a copy of
    // the stored record.
    EXPECT_TRUE(StoreFileInfo(task, std::move(info), 2));
    ASSERT_TRUE(task->m_pFileInfo);
    EXPECT_EQ(task->m_nDuration, 2);
    EXPECT_EQ(CopyFileInfo(*task)->m_szDurationSec, "2.0");

    // Without a duration only the record changes.
    EXPECT_TRUE(StoreFileInfo(task, std::make_unique<CFileInfo>()));
    EXPECT_EQ(task->m_nDuration, 2);
    EXPECT_EQ(CopyFileInfo(*task)->m_szDurationSec, "");

    FreeTask(3);
    // After FreeTask the task's results are refused, and m_nDuration stays 2.
    EXPECT_FALSE(StoreFileInfo(task, std::make_unique<CFileInfo>(), 9));
    EXPECT_EQ(task->m_nDuration, 2);

    // A new task under the same key is another task: the old task's result is dropped.
    auto successor = std::make_shared<CTaskItem>();
    // 65539 shares key 3, so the map now holds the successor under that key.
    ASSERT_TRUE(InsertTask(65539, successor));
    // Storing through the old pointer is refused and leaves the successor without a file info.
    EXPECT_FALSE(StoreFileInfo(task, std::make_unique<CFileInfo>(), 9));
    EXPECT_FALSE(successor->m_pFileInfo);
    EXPECT_FALSE(CopyFileInfo(*successor));
}

TEST(TaskMap, SnapshotCopiesWhatAWorkerReads) {
    ScopedConversionEnv env;
    // An id with no task gives an empty optional.
    EXPECT_FALSE(SnapshotTask(4));
    auto task = std::make_shared<CTaskItem>();
    task->m_szSrcPath = "/in/a b.avi";
    task->m_szOutPath = "/out/a b.mp4";
    task->m_nAspectMode = 3;
    task->m_nStartTime = 10;
    task->m_nStopTime = 70;
    task->m_nClipLength = 60;
    task->m_pParamRoot.reset(new CMpegStructs);
    task->m_pParamRoot->strCelltName = "TOP";
    task->m_pFileInfo = std::make_unique<CFileInfo>();
    task->m_pFileInfo->m_szVideoSize = "640x480";
    ASSERT_TRUE(InsertTask(4, task));

    std::optional<CTaskSnapshot> snap = SnapshotTask(4);
    ASSERT_TRUE(snap);
    // The snapshot keeps a shared pointer to the task itself, next to copies of the fields the
    // worker reads.
    EXPECT_EQ(snap->m_pTask, task);
    EXPECT_EQ(snap->m_strSrcPath, "/in/a b.avi");
    EXPECT_EQ(snap->m_strOutPath, "/out/a b.mp4");
    EXPECT_EQ(snap->m_bUseGlobalSetting, 0);
    EXPECT_EQ(snap->m_nAspectMode, 3);
    // 10 + 70 + 60 = 140.
    EXPECT_EQ(snap->m_nStartTime + snap->m_nStopTime + snap->m_nClipLength, 140);
    ASSERT_TRUE(snap->m_pParamRoot);
    EXPECT_NE(snap->m_pParamRoot.get(), task->m_pParamRoot.get()); // a copy the worker owns
    EXPECT_EQ(snap->m_pParamRoot->strCelltName, "TOP");
    EXPECT_EQ(snap->m_FileInfo->m_szVideoSize, "640x480");

    // The copy outlives the task's own tree.
    task->m_pParamRoot.reset();
    FreeTask(4);
    EXPECT_EQ(snap->m_pParamRoot->strCelltName, "TOP");
}

TEST(TaskMap, OutputPathIsStoredOnlyIntoTasksStillInTheMap) {
    ScopedConversionEnv env;
    auto task = std::make_shared<CTaskItem>();
    ASSERT_TRUE(InsertTask(5, task));
    // The output path is stored only while the task is in the map. After FreeTask the store is
    // refused and the old path stays.
    EXPECT_TRUE(StoreOutPath(task, "/out/a_0.mp4"));
    EXPECT_EQ(task->m_szOutPath.Get(), "/out/a_0.mp4");
    FreeTask(5);
    EXPECT_FALSE(StoreOutPath(task, "/out/a_1.mp4"));
    EXPECT_EQ(task->m_szOutPath.Get(), "/out/a_0.mp4");
    // A null task is refused.
    EXPECT_FALSE(StoreOutPath(nullptr, "/x"));
}

TEST(TaskMap, ListedPathsFollowInsertsAndFrees) {
    ScopedConversionEnv env;
    auto task = [](const wxString& path) {
        auto t = std::make_shared<CTaskItem>();
        t->m_szSrcPath = path;
        return t;
    };
    ASSERT_TRUE(InsertTask(1, task("/v/a.avi")));
    ASSERT_TRUE(InsertTask(2, task("/v/a.avi")));
    // 65537 shares key 1 with the first task, so it is refused and "/v/c.avi" is never listed.
    EXPECT_FALSE(InsertTask(65537, task("/v/c.avi"))); // refused: its key holds task 1
    EXPECT_TRUE(IsSourcePathListed("/v/a.avi"));
    // A listing matches only the exact path: letter case and trailing spaces count.
    EXPECT_FALSE(IsSourcePathListed("/v/A.avi")); // case counts
    EXPECT_FALSE(IsSourcePathListed("/v/a.avi "));
    EXPECT_FALSE(IsSourcePathListed("/v/c.avi"));
    FreeTask(1);
    EXPECT_TRUE(IsSourcePathListed("/v/a.avi")); // task 2 still has it
    FreeTask(2);
    EXPECT_FALSE(IsSourcePathListed("/v/a.avi"));
    ASSERT_TRUE(InsertTask(3, task("/v/b.avi")));
    FreeAllTasks();
    EXPECT_FALSE(IsSourcePathListed("/v/b.avi"));
}

TEST(TaskMap, AChangedInputPathIsListedUnderItsNewPath) {
    ScopedConversionEnv env;
    auto task = std::make_shared<CTaskItem>();
    task->m_szSrcPath = "/v/a.avi";
    ASSERT_TRUE(InsertTask(1, task));
    // For a task in the map, the listing moves from the old path to the new one.
    SetTaskSourcePath(*task, "/v/b.avi");
    EXPECT_FALSE(IsSourcePathListed("/v/a.avi"));
    EXPECT_TRUE(IsSourcePathListed("/v/b.avi"));
    EXPECT_TRUE(StoreFileInfo(task, std::make_unique<CFileInfo>())); // still the map's task
    FreeTask(1);
    EXPECT_FALSE(IsSourcePathListed("/v/b.avi"));
    EXPECT_FALSE(StoreFileInfo(task, std::make_unique<CFileInfo>()));

    auto loose = std::make_shared<CTaskItem>(); // not in the map: it only takes the path
    SetTaskSourcePath(*loose, "/v/c.avi");
    EXPECT_EQ(loose->m_szSrcPath.Get(), "/v/c.avi");
    EXPECT_FALSE(IsSourcePathListed("/v/c.avi"));
}

TEST(TaskMap, FreeAllTasksEmptiesTheMap) {
    ScopedConversionEnv env;
    // Ids 1 to 5 each have their own key, so all five inserts succeed.
    for (unsigned id = 1; id <= 5; ++id)
        ASSERT_TRUE(InsertTask(id, std::make_shared<CTaskItem>()));
    FreeAllTasks();
    EXPECT_TRUE(g_TaskMap.empty());
}

} // namespace
