// Child processes: argument vectors stay whole, output arrives through one pipe, kill works.
#include "codepage.h"
#include "process.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

// Reads until Read gives 0, which these tests take as the end of the child's output, appending
// each chunk of up to 2048 bytes in order.
std::string ReadAllOutput(CChildProcess& child) {
    std::string out;
    char buf[2048];
    for (size_t n; (n = child.Read(buf, sizeof buf)) > 0;) out.append(buf, n);
    return out;
}

// printf repeats its format for each further argument, so each argument that arrives as its own
// vector entry shows in its own brackets. A split at the space, or a shell expanding $(x), would
// change the text, and the ü arrives as its UTF-8 bytes.
TEST(ProcessTest, ArgumentsReachTheChildWhole) {
    CChildProcess child;
    ASSERT_TRUE(child.Start({"printf", "[%s]", "a b", "\"q\"", "-y", "$(x);rm", wxString::FromUTF8("ü")},
                            ProcessPriority::Normal));
    EXPECT_EQ(ReadAllOutput(child), "[a b][\"q\"][-y][$(x);rm][\xC3\xBC]");
    EXPECT_EQ(child.Wait(), 0);
}

TEST(ProcessTest, ErrorAndOutputShareOnePipeAndInputIsAPipe) {
    CChildProcess child;
    ASSERT_TRUE(child.Start({"sh", "-c", "echo out; echo err >&2; [ -p /dev/stdin ] && echo pipe"},
                            ProcessPriority::Idle));
    // The error line falls between the two output lines only because both streams go to one pipe;
    // the last line shows that standard input tested as a FIFO.
    EXPECT_EQ(ReadAllOutput(child), "out\nerr\npipe\n");
    EXPECT_EQ(child.Wait(), 0);
}

TEST(ProcessTest, TerminateEndsABlockedRead) {
    CChildProcess child;
    ASSERT_TRUE(child.Start({"sleep", "30"}, ProcessPriority::Normal));
    std::thread killer([&child] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        child.Terminate();
    });
    char buf[16];
    // Blocks until the other thread ends the child about 100 ms in; Read then gives 0, and Wait
    // gives -1 for the killed child.
    EXPECT_EQ(child.Read(buf, sizeof buf), 0u);
    killer.join();
    EXPECT_EQ(child.Wait(), -1);
}

TEST(ProcessTest, AWaitingReadTellsSilenceFromTheEndAndProcessorTimeIsRead) {
    using namespace std::chrono_literals;
    CChildProcess child;
    // Silent and busy for a while, then a word and the end.
    ASSERT_TRUE(child.Start({"sh", "-c", "i=0; while [ $i -lt 500000 ]; do i=$((i+1)); done; echo done"},
                            ProcessPriority::Normal));
    const long long first = child.ProcessorTicks();
    EXPECT_GE(first, 0);
    char buf[16];
    bool waitedOut = false;
    EXPECT_EQ(child.ReadWithin(buf, sizeof buf, 50ms, &waitedOut), 0u);
    EXPECT_TRUE(waitedOut);
    size_t n = 0;
    long long busy = first;
    // Each timeout with no text samples the processor time, so busy holds the last reading taken
    // while the loop ran. The loop stops at the first text or at the end, which ReadWithin marks
    // by leaving waitedOut false.
    while ((n = child.ReadWithin(buf, sizeof buf, 50ms, &waitedOut)) == 0 && waitedOut)
        busy = child.ProcessorTicks();
    EXPECT_EQ(std::string(buf, n), "done\n");
    EXPECT_GT(busy, first);
    EXPECT_EQ(child.ReadWithin(buf, sizeof buf, 5s, &waitedOut), 0u);
    EXPECT_FALSE(waitedOut);
    EXPECT_EQ(child.Wait(), 0);
    // Once the child has been waited for, there is no processor time to read.
    EXPECT_EQ(child.ProcessorTicks(), -1);
}

TEST(ProcessTest, AMissingProgramFailsWithAReason) {
    CChildProcess child;
    wxString error;
    EXPECT_FALSE(child.Start({"no-such-program-here"}, ProcessPriority::Normal, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ProcessTest, ABareNameIsFoundInTheApplicationFolderFirst) {
    TempDir dir;
    ScopedAppFolder app(dir.Path());
    WriteScript(dir / "printf", "echo local\n");
    EXPECT_EQ(FindProgram("printf"), dir / "printf");
    EXPECT_TRUE(FindProgram("sh").EndsWith("/sh"));
    EXPECT_FALSE(FindProgram("sh").StartsWith(dir.Path()));
}

TEST(ProcessTest, PriorityClassesMapToNiceValues) {
    EXPECT_EQ(NiceValueFor(ProcessPriority::Normal), 0);
    EXPECT_EQ(NiceValueFor(ProcessPriority::High), -5);
    EXPECT_EQ(NiceValueFor(ProcessPriority::Realtime), -10);
    EXPECT_EQ(NiceValueFor(ProcessPriority::Idle), 19);
}

} // namespace
