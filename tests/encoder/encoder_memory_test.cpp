// A conversion that runs out of memory, wherever an allocation fails (an encoder that cannot
// open, a library that cannot be mapped, a decoder's frame, the libraries' log on their own
// threads, an encoder mid-run), ends cleanly: a reason, exit status 12 and no partial output.
#include "encoder_harness.h"
#include "test_media.h"
#include "zarvocore/exit_status.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OutOfMemoryTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        ClipOptions clipOptions;
        clipOptions.width = 3840;
        clipOptions.height = 2160;
        clipOptions.seconds = 1;
        std::string error;
        ASSERT_TRUE(MakeTestClip(s_dir->Path("4k.mp4"), clipOptions, &error)) << error;
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string Clip() { return s_dir->Path("4k.mp4"); }

    static std::unique_ptr<TempDir> s_dir;
    TempDir m_dir;
};
std::unique_ptr<TempDir> OutOfMemoryTest::s_dir;

} // namespace

TEST_F(OutOfMemoryTest, EveryAllocationFailureEndsTheRunCleanly) {
    // The MP4 H.264 profile's options, and the same at the clip's own size. A conversion of this
    // 4K clip needs more than 2 GiB of address space; the limits below run out at different
    // places (where depends on the machine's libraries and processor count), and every place
    // must end the same way. Each limit runs twice: a fault on a library's thread came in some
    // runs only.
    const std::vector<std::string> profile = {"-vcodec", "libx264", "-s",  "640x480", "-vb", "800k",
                                              "-r",      "25",      "-aspect", "4:3", "-acodec", "aac",
                                              "-ab",     "128k",    "-ar", "44100", "-ac", "2", "-f", "mp4"};
    const std::vector<std::string> sameSize = {"-vcodec", "libx264", "-acodec", "aac", "-f", "mp4"};
    struct Case {
        const std::vector<std::string>* options;
        long long limitMiB;
    };
    const Case cases[] = {
        {&profile, 250},   {&profile, 450},   {&profile, 600},   {&profile, 800},
        {&profile, 1000},  {&profile, 1300},  {&sameSize, 900},  {&sameSize, 1450},
        {&sameSize, 1615}, {&sameSize, 1675}, {&sameSize, 1750}, {&sameSize, 2100},
    };
    EncoderStart how;
    how.program = UnsanitizedEncoderPath();
    for (const Case& c : cases) {
        how.addressSpaceMiB = c.limitMiB;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(std::to_string(c.limitMiB) + " MiB, " + (c.options == &profile ? "640x480" : "4K") +
                         ", run " + std::to_string(run + 1));
            const std::string out = m_dir.Path("out.mp4");
            std::vector<std::string> args = {"-y", "-i", Clip()};
            args.insert(args.end(), c.options->begin(), c.options->end());
            args.insert(args.end(), {"-qmin", "1", "-qmax", "51", "-level", "13", out});
            const EncoderRun result = RunEncoder(args, 180, how);
            EXPECT_FALSE(result.timedOut);
            EXPECT_EQ(result.exitCode, kEncoderExitOutOfMemory) << result.output; // -1: a signal
            EXPECT_EQ(result.output.find("global headers:"), std::string::npos) << result.output;
            EXPECT_NE(result.output.find("memory"), std::string::npos) << "no reason given:\n" << result.output;
            EXPECT_FALSE(FileExists(out)) << "a partial output was left behind";
        }
    }
}
