// The progress rule: task percentage, overall value, "seeking...", head and outcome.
#include "file_info.h"
#include "output_text.h"
#include "progress.h"

#include <gtest/gtest.h>

namespace {

// Builds one encoder progress line whose time= field carries the given seconds and is followed by
// bitrate=, so OnChunk counts it as a progress chunk. %g prints 1 as "1" and 0.2 as "0.2".
wxString Chunk(double seconds) {
    return wxString::Format("frame=  10 fps= 25 size=  12kB time=%g bitrate= 99.0kbits/s speed=1x\r\n",
                            seconds);
}

TEST(TaskProgress, PercentChangesOnlyWhenItsWholeValueChanges) {
    // The task is 50 seconds long, the run's total is 50 and none of it is done. time=12.5 gives
    // 12.5 / 50 × 100 = 25 %, and the overall value (12.5 + 0) × 100 / 50 is also 25.
    CTaskProgress progress(50, CRunTotals{50, 0});
    ProgressStep step = progress.OnChunk("frame= 1 time=12.5 bitrate= 100kbits/s\r\n");
    EXPECT_TRUE(step.progressChunk);
    EXPECT_TRUE(step.percentChanged);
    EXPECT_EQ(step.percent, 25);
    EXPECT_TRUE(step.showChunk);
    EXPECT_TRUE(step.overallChanged);
    EXPECT_EQ(step.overall, 25);

    // 12.9 of 50 is 25.8 %, whose whole value is still 25. No change is reported, and showChunk
    // and overallChanged stay false along with it.
    step = progress.OnChunk("frame= 2 time=12.9 bitrate= 100kbits/s\r\n");
    EXPECT_TRUE(step.progressChunk);
    EXPECT_FALSE(step.percentChanged);
    EXPECT_FALSE(step.showChunk);
    EXPECT_FALSE(step.overallChanged);

    // A percentage of 0 never shows.
    CTaskProgress fresh(50, CRunTotals{50, 0});
    // 0.2 of 50 seconds is 0.4 %, whose whole value is 0, so a fresh task reports no change even
    // though the chunk is progress.
    step = fresh.OnChunk(Chunk(0.2));
    EXPECT_TRUE(step.progressChunk);
    EXPECT_FALSE(step.percentChanged);
}

TEST(TaskProgress, HeadRunsUpToTheFirstProgressChunk) {
    CTaskProgress progress(10, CRunTotals{10, 0});
    // A line without time= joins the head but is no progress chunk.
    EXPECT_FALSE(progress.OnChunk("Input #0\r\n").progressChunk);
    // "time=" without a following "bitrate=" is no progress chunk.
    ProgressStep step = progress.OnChunk("bitrate= first time=1.0 size=3\r\n");
    EXPECT_FALSE(step.progressChunk);
    EXPECT_FALSE(step.percentChanged);
    // The head grows up to and including the first progress chunk, so Chunk(2), which comes later,
    // is left out of the expected head.
    EXPECT_TRUE(progress.OnChunk(Chunk(1)).progressChunk);
    progress.OnChunk(Chunk(2));
    EXPECT_EQ(progress.Head(), "Input #0\r\nbitrate= first time=1.0 size=3\r\n" + Chunk(1));
}

TEST(TaskProgress, TaskOfLengthZeroShowsNoProgressAndKeepsTheWholeOutput) {
    // With a length of 0 no percentage is derived, so no chunk counts as progress. The head
    // therefore never closes and keeps every chunk.
    CTaskProgress progress(0, CRunTotals{0, 0});
    wxString all;
    for (double t : {1.0, 2.0, 3.0}) {
        ProgressStep step = progress.OnChunk(Chunk(t));
        EXPECT_FALSE(step.progressChunk);
        EXPECT_FALSE(step.percentChanged);
        EXPECT_FALSE(step.seeking);
        EXPECT_FALSE(step.overallChanged);
        all += Chunk(t);
    }
    progress.OnChunk("video:1kB global headers:0kB\r\n");
    EXPECT_EQ(progress.Head(), all + "video:1kB global headers:0kB\r\n");
    // The trailing "video:… global headers:" summary line is what makes Succeeded true here, even
    // with no progress shown.
    EXPECT_TRUE(progress.Succeeded());
}

TEST(TaskProgress, OverallBarMovesOnlyWhenItsValueChanges) {
    // First task of a run: an overall value of 0 does not set the bar.
    CRunTotals run{1000, 0};
    // The run totals 1000 seconds with none done, and this first task is 100 seconds long.
    CTaskProgress first(100, run);
    ProgressStep step = first.OnChunk(Chunk(5)); // 5 %, overall 0.5 → 0
    EXPECT_TRUE(step.percentChanged);
    EXPECT_TRUE(step.showChunk);
    EXPECT_FALSE(step.overallChanged);
    EXPECT_FALSE(first.HasMovedOverall());
    // Finish adds the task's length to the run's done seconds: 0 + 100 = 100, which the next
    // task's overall value starts from.
    first.Finish(&run);
    EXPECT_DOUBLE_EQ(run.done, 100);

    // A later task sets it at its first progress chunk.
    CTaskProgress second(100, run);
    step = second.OnChunk(Chunk(5)); // (5 + 100) × 100 / 1000 → 10
    EXPECT_TRUE(step.overallChanged);
    EXPECT_EQ(step.overall, 10);
    EXPECT_TRUE(second.HasMovedOverall());
}

TEST(TaskProgress, OverallValueOutsideTheRangeSeeksUntilTheTaskHasMovedTheBar) {
    // The task is 200 seconds and the run total only 100. time=120 gives 60 %, but an overall
    // value of 120 × 100 / 100 = 120 is above 100, so the step seeks and holds back both the chunk
    // text and the bar.
    CTaskProgress seeking(200, CRunTotals{100, 0});
    ProgressStep step = seeking.OnChunk(Chunk(120)); // 60 %, overall 120
    EXPECT_TRUE(step.percentChanged);
    EXPECT_EQ(step.percent, 60);
    EXPECT_TRUE(step.seeking);
    EXPECT_FALSE(step.showChunk);
    EXPECT_FALSE(step.overallChanged);

    CTaskProgress moved(200, CRunTotals{100, 0});
    // 50 of 200 is 25 %, and the overall value of 50 is inside the range, so this task moves the
    // bar before going past it.
    ASSERT_TRUE(moved.OnChunk(Chunk(50)).overallChanged); // 25 %, overall 50
    // Once this task has moved the bar, an overall value of 120 is passed on as it stands instead
    // of seeking.
    step = moved.OnChunk(Chunk(120));
    EXPECT_FALSE(step.seeking);
    EXPECT_TRUE(step.showChunk);
    EXPECT_TRUE(step.overallChanged);
    EXPECT_EQ(step.overall, 120);

    // A run total of 0 counts as outside the range.
    CTaskProgress noTotal(10, CRunTotals{0, 0});
    // 5 of 10 seconds is a valid percent, but with a run total of 0 the step reports seeking
    // rather than an overall value.
    EXPECT_TRUE(noTotal.OnChunk(Chunk(5)).seeking);
}

TEST(TaskProgress, GarbledNumbersAreHandledWithoutOverflow) {
    // 1e300 seconds of a 1e-300 second task is far beyond any int percent. The test expects the
    // percent to be held at INT_MAX.
    CTaskProgress progress(1e-300, CRunTotals{1e-300, 0});
    ProgressStep step = progress.OnChunk("time=1e300 bitrate=\r\n");
    EXPECT_TRUE(step.percentChanged);
    EXPECT_EQ(step.percent, INT_MAX);
    // A "nan" time still counts as a progress chunk; only that is checked, not its percent.
    step = progress.OnChunk("time=nan bitrate=\r\n");
    EXPECT_TRUE(step.progressChunk);
}

TEST(TaskProgress, OutcomeFollowsSuccessThenStop) {
    CTaskProgress ok(10, CRunTotals{10, 0});
    // The summary line ending in "muxing overhead" marks success, after which Outcome ignores its
    // stop argument.
    ok.OnChunk("video:1kB audio:1kB global headers:0kB muxing overhead\r\n");
    EXPECT_EQ(ok.Outcome(true), TaskOutcome::Completed); // success wins over a stop
    EXPECT_EQ(ok.Outcome(false), TaskOutcome::Completed);

    CTaskProgress bad(10, CRunTotals{10, 0});
    // Without that summary line, the argument chooses between Stopped (true) and Failed (false).
    bad.OnChunk("Error while opening encoder\r\n");
    EXPECT_EQ(bad.Outcome(true), TaskOutcome::Stopped);
    EXPECT_EQ(bad.Outcome(false), TaskOutcome::Failed);

    // The status words are compared byte for byte, so any change to their spelling breaks these
    // checks.
    EXPECT_EQ(OutcomeStatus(TaskOutcome::Completed), "Completed");
    EXPECT_EQ(OutcomeStatus(TaskOutcome::Stopped), "Stoped");
    EXPECT_EQ(OutcomeStatus(TaskOutcome::Failed), "Failed");
}

TEST(TaskProgress, MarkersSplitByAReadAreMatchedWhole) {
    const std::string output = "Input #0, avi, from clip\r\nOutput #0, mp4\r\n"
                               "frame=   25 fps= 50 size=   12kB time=1.00 bitrate=  98.3kbits/s speed=2x\r\n"
                               "video:9kB audio:3kB subtitle:0kB other streams:0kB global headers:0kB muxing "
                               "overhead: 1.0%\r\n";
    // Every place a read can end, with "\r" lines (another encoder's progress) as well.
    for (const std::string& text : {output, std::string("frame= 1 time=1.00 bitrate= 9kbits/s\r") + output}) {
        // Each cut splits the text into two reads at every byte position from 1 to size − 1, so
        // every marker is broken apart by some cut.
        for (size_t cut = 1; cut < text.size(); ++cut) {
            SCOPED_TRACE(cut);
            CTaskProgress progress(4, CRunTotals{4, 0});
            // Each piece that Add or Finish hands back is fed to OnChunk with "\r\n" added again,
            // and empty pieces are skipped.
            COutputChunks chunks;
            int percent = 0;
            auto examine = [&](const wxString& piece) {
                if (piece.empty()) return;
                const ProgressStep step = progress.OnChunk(piece + "\r\n");
                if (step.percentChanged) percent = step.percent;
            };
            examine(chunks.Add(text.data(), cut));
            examine(chunks.Add(text.data() + cut, text.size() - cut));
            examine(chunks.Finish());
            EXPECT_TRUE(progress.Succeeded());
            // The progress line says time=1.00 for a 4-second task: 1 / 4 × 100 = 25 %. The
            // leading "\r" line carries the same time, so the result holds for both texts.
            EXPECT_EQ(percent, 25);
        }
    }

    // Output that never ends a line is held back only so far, and all of it comes out at the end.
    COutputChunks chunks;
    // Four unbroken 3000-byte blocks make 12000 bytes. The check below shows that Add releases
    // some of them before Finish, and the length check shows that nothing is lost or repeated.
    const std::string block(3000, 'x');
    wxString all;
    for (int i = 0; i < 4; ++i)
        all += chunks.Add(block.data(), block.size());
    EXPECT_FALSE(all.empty());
    all += chunks.Finish();
    EXPECT_EQ(all.length(), 4 * block.size());
}

TEST(TaskProgress, StatusMessages) {
    EXPECT_EQ(FormatConvertingMessage("/in.avi", "/out.mp4"),
              "Converting \"/in.avi\" to \"/out.mp4\"... \r\n");
    EXPECT_EQ(FormatOutcomeMessage(TaskOutcome::Completed, "/in.avi", "/out.mp4"),
              "Converted  to \"/out.mp4\" ok!\r\n");
    EXPECT_EQ(FormatOutcomeMessage(TaskOutcome::Failed, "/in.avi", "/out.mp4"),
              "Converting \"/in.avi\" Failed!\r\n");
    wxString stopped = FormatOutcomeMessage(TaskOutcome::Stopped, "/in.avi", "/out.mp4");
    // The stopped message starts with a time of day, so it is matched with ? wildcards instead of
    // compared exactly.
    EXPECT_TRUE(stopped.Matches("??:??:?? Stop Converting \"/in.avi\" !\r\n")) << stopped;
}

TEST(TaskLength, ClipLengthFirstThenWhatIsLeftOfTheFile) {
    CFileInfo info;
    info.m_szDurationSec = "12.5";
    const struct Case {
        int clipLength, start;
        const CFileInfo* info;
        double length;
    } cases[] = {
        {60, 0, &info, 60},     // a start and a stop
        {60, 10, &info, 60},    // the clip length holds whatever the start
        {0, 0, &info, 12.5},    // no trim: the whole file
        {-3, 3, &info, 9.5},    // a start and no stop: from the start to the end
        {-12, 12, &info, 0.5},  //
        {-20, 20, &info, 0},    // a start beyond the end converts nothing
        {0, 0, nullptr, 0},     // not probed
        {-5, 5, nullptr, 0},
    };
    // A positive clip length wins. A negative one with a start gives the duration minus the start,
    // for example 12.5 − 3 = 9.5, and never less than 0 (12.5 − 20 → 0). Without file info the
    // length is 0.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TaskLength(c.clipLength, c.start, c.info), c.length) << c.clipLength << " " << c.start;
    // With no duration text, every case that needs the file's duration gives 0.
    info.m_szDurationSec = "";
    EXPECT_DOUBLE_EQ(TaskLength(0, 0, &info), 0);
    EXPECT_DOUBLE_EQ(TaskLength(-4, 4, &info), 0);
}

} // namespace
