// The task file's lines and bytes, and its all-or-nothing writing.
#include "paths.h"
#include "startup.h"
#include "task_file.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const std::string kBom = "\xFF\xFE";
} // namespace

TEST(TaskFile, ExampleLineIsWrittenByteForByte) {
    TempDir dir;
    const wxString line = FormatTaskFileLine("/Clips/a.avi", "/Out/a.mp4", "MP4", "avi", "");
    EXPECT_EQ(line, "/Clips/a.avi$  /Out/a.mp4$ MP4$  avi$ $");
    ASSERT_TRUE(WriteTaskFile(dir / "list.tsk", {line}));
    EXPECT_EQ(ReadBytes(dir / "list.tsk"), kBom + Utf16Le(u"/Clips/a.avi$  /Out/a.mp4$ MP4$  avi$ $\n"));
}

TEST(TaskFile, LinesKeepDollarsQuotesAndLettersBeyondAscii) {
    TempDir dir;
    // "$" inside a path is not escaped, quotes stay, and a letter outside the BMP takes a surrogate pair.
    const std::vector<wxString> lines = {
        FormatTaskFileLine("/v/a$b \"c\".avi", "/o/a$b.mp4", "MP4", "avi", ""),
        FormatTaskFileLine(wxString::FromUTF8("/v/Ünïcødé 视频 \xF0\x9F\x8E\xAC.mkv"),
                           wxString::FromUTF8("/o/Ünïcødé.mp4"), "WebM", "mkv", ""),
    };
    ASSERT_TRUE(WriteTaskFile(dir / "x.tsk", lines));
    EXPECT_EQ(ReadBytes(dir / "x.tsk"),
              kBom + Utf16Le(u"/v/a$b \"c\".avi$  /o/a$b.mp4$ MP4$  avi$ $\n"
                             u"/v/Ünïcødé 视频 \U0001F3AC.mkv$  /o/Ünïcødé.mp4$ WebM$  mkv$ $\n"));

    // No rows: the mark alone.
    ASSERT_TRUE(WriteTaskFile(dir / "empty.tsk", {}));
    EXPECT_EQ(ReadBytes(dir / "empty.tsk"), kBom);
}

TEST(TaskFile, FailedWritesLeaveTheTargetAndNoPartialFile) {
    TempDir dir;
    const std::vector<wxString> lines(200,
                                      FormatTaskFileLine("/in/clip.avi", "/out/clip.mp4", "MP4", "avi", ""));

    // A folder is no target.
    ASSERT_TRUE(MakeFolder(dir / "folder.tsk"));
    EXPECT_FALSE(WriteTaskFile(dir / "folder.tsk", lines));
    EXPECT_TRUE(IsFolder(dir / "folder.tsk"));

    // A read-only file is not replaced.
    WriteBytes(dir / "old.tsk", "keep me");
    ::chmod((dir / "old.tsk").utf8_str(), 0444);
    if (::geteuid() != 0) {
        EXPECT_FALSE(WriteTaskFile(dir / "old.tsk", lines));
        EXPECT_EQ(ReadBytes(dir / "old.tsk"), "keep me");
    }

    // A folder that takes no new files.
    ASSERT_TRUE(MakeFolder(dir / "locked"));
    ::chmod((dir / "locked").utf8_str(), 0555);
    if (::geteuid() != 0) {
        EXPECT_FALSE(WriteTaskFile(dir / "locked/list.tsk", lines));
    }
    ::chmod((dir / "locked").utf8_str(), 0755);
    EXPECT_EQ(FilesIn(dir / "locked"), 0);

    // A full disk, as a file size limit: the write fails midway and the old file stays whole.
    WriteBytes(dir / "full.tsk", "old list");
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteTaskFile(dir / "full.tsk", lines);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(dir / "full.tsk"), "old list");

    // Nothing half-written lies about: the folder holds what the test made, no temporary file.
    EXPECT_EQ(FilesIn(dir.Path()), 4); // folder.tsk, old.tsk, locked, full.tsk
}

TEST(TaskFile, ALinkedTargetIsWrittenThroughAndNewFilesFollowTheUmask) {
    TempDir dir;
    const std::vector<wxString> lines = {FormatTaskFileLine("/in/a.avi", "/out/a.mp4", "MP4", "avi", "")};
    const std::string bytes = kBom + Utf16Le(u"/in/a.avi$  /out/a.mp4$ MP4$  avi$ $\n");

    // The list lives elsewhere; the name chosen is a link to it, and it keeps its mode.
    ASSERT_TRUE(MakeFolder(dir / "lists"));
    WriteBytes(dir / "lists/list.tsk", "old");
    ::chmod((dir / "lists/list.tsk").utf8_str(), 0600);
    ASSERT_EQ(::symlink("lists/list.tsk", (dir / "list.tsk").utf8_str()), 0);
    ASSERT_TRUE(WriteTaskFile(dir / "list.tsk", lines));
    EXPECT_TRUE(IsSymbolicLink(dir / "list.tsk"));
    EXPECT_EQ(ReadBytes(dir / "lists/list.tsk"), bytes);
    EXPECT_EQ(FileMode(dir / "lists/list.tsk"), 0600u);

    // A link whose file is not there yet: the file is made, as any new one.
    ASSERT_EQ(::symlink("lists/later.tsk", (dir / "later.tsk").utf8_str()), 0);
    ASSERT_TRUE(WriteTaskFile(dir / "later.tsk", lines));
    EXPECT_TRUE(IsSymbolicLink(dir / "later.tsk"));
    EXPECT_EQ(ReadBytes(dir / "lists/later.tsk"), bytes);

    // A list with a second hard link stays one file under both names.
    ASSERT_EQ(::link((dir / "lists/list.tsk").utf8_str(), (dir / "lists/copy.tsk").utf8_str()), 0);
    WriteBytes(dir / "lists/list.tsk", "old");
    ASSERT_TRUE(WriteTaskFile(dir / "lists/copy.tsk", lines));
    EXPECT_EQ(ReadBytes(dir / "lists/list.tsk"), bytes);
    EXPECT_EQ(FilesIn(dir / "lists"), 3);

    // A name as long as the folder allows.
    const wxString longest = dir / (wxString('t', 251) + ".tsk");
    ASSERT_TRUE(WriteTaskFile(longest, lines));
    ASSERT_TRUE(WriteTaskFile(longest, lines));
    EXPECT_EQ(ReadBytes(longest), bytes);

    for (unsigned mask : {022u, 007u}) {
        ScopedUmask umask(mask);
        const wxString made = dir / wxString::Format("new%o.tsk", mask);
        ASSERT_TRUE(WriteTaskFile(made, lines));
        EXPECT_EQ(FileMode(made), 0666u & ~mask) << std::oct << mask;
    }
}
