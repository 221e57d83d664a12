// Encoder command lines: trim options, the text for the log and the argument vector.
#include "command_line.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<wxString>;

TEST(AppendTrimOptions, StartAndStopBecomeSeekAndLength) {
    struct Case {
        int start, stop;
        const char* text;
        Args args;
    } cases[] = {
        {10, 70, " -ss 10 -t 60", {"-ss", "10", "-t", "60"}},
        {0, 60, " -t 60", {"-t", "60"}},
        {10, 0, " -ss 10", {"-ss", "10"}},
        {0, 0, "", {}},
        {-5, 0, "", {}},
    };
    for (const Case& c : cases) {
        COptionList options;
        AppendTrimOptions(&options, c.start, c.stop);
        EXPECT_EQ(options.m_strText, c.text) << c.start << " " << c.stop;
        EXPECT_EQ(options.m_Args, c.args) << c.start << " " << c.stop;
    }
}

TEST(BuildConvertCommand, TextAndArgumentsComeFromTheSameParts) {
    COptionList options{" -vcodec mpeg4 -s 320x180 -title My Movie",
                        {"-vcodec", "mpeg4", "-s", "320x180", "-title", "My Movie"}};
    CEncoderCommand cmd = BuildConvertCommand("/opt/app/", "  /in/a b.avi", "\t/out/\"q\" 1.mp4", options, 10,
                                              70, "640x480 [PAR 1:1 DAR 4:3]", 3);
    EXPECT_EQ(cmd.m_strText,
              "/opt/app/zarvocore.exe -y -i \"/in/a b.avi\"  -vcodec mpeg4 -s 240x180 -aspect 1.778 "
              "-padleft 40 -padright 40 -title My Movie -ss 10 -t 60 -qmin 1 -qmax 51 -level 13 "
              "\"/out/\"q\" 1.mp4\"");
    Args expected = {"/opt/app/zarvocore.exe",
                     "-y",
                     "-i",
                     "/in/a b.avi",
                     "-vcodec",
                     "mpeg4",
                     "-s",
                     "240x180",
                     "-aspect",
                     "1.778",
                     "-padleft",
                     "40",
                     "-padright",
                     "40",
                     "-title",
                     "My Movie",
                     "-ss",
                     "10",
                     "-t",
                     "60",
                     "-qmin",
                     "1",
                     "-qmax",
                     "51",
                     "-level",
                     "13",
                     "/out/\"q\" 1.mp4"};
    EXPECT_EQ(cmd.m_Args, expected);
    EXPECT_EQ(cmd.m_strSrcPath, "/in/a b.avi");
    EXPECT_EQ(cmd.m_strOutPath, "/out/\"q\" 1.mp4");
}

TEST(BuildConvertCommand, WithoutOptionsOrPictureMode) {
    CEncoderCommand cmd = BuildConvertCommand("/a/", "/in.avi", "/out.mp4", COptionList{}, 0, 0, "", -1);
    EXPECT_EQ(cmd.m_strText, "/a/zarvocore.exe -y -i \"/in.avi\"  -qmin 1 -qmax 51 -level 13 \"/out.mp4\"");
    EXPECT_EQ(cmd.m_Args, (Args{"/a/zarvocore.exe", "-y", "-i", "/in.avi", "-qmin", "1", "-qmax", "51",
                                "-level", "13", "/out.mp4"}));
}

TEST(BuildConvertCommand, PathsThatLookLikeOptionsStayFiles) {
    // Relative paths starting with "-" get "./" in the arguments; the text shows them as given.
    CEncoderCommand cmd = BuildConvertCommand("/a/", " -y.avi", "-i out.mp4", COptionList{}, 0, 0, "", 0);
    EXPECT_EQ(cmd.m_Args[3], "./-y.avi");
    EXPECT_EQ(cmd.m_Args.back(), "./-i out.mp4");
    EXPECT_EQ(cmd.m_strText, "/a/zarvocore.exe -y -i \"-y.avi\"  -qmin 1 -qmax 51 -level 13 \"-i out.mp4\"");
}

TEST(BuildProbeCommand, ProgramByItsBareNameAndThePathAsOneArgument) {
    CEncoderCommand probe = BuildProbeCommand("/v/my \"clip\".avi", "-i ");
    EXPECT_EQ(probe.m_strText, "zarvocore.exe -i  \"/v/my \"clip\".avi\"");
    EXPECT_EQ(probe.m_Args, (Args{"zarvocore.exe", "-i", "/v/my \"clip\".avi"}));
    EXPECT_EQ(BuildProbeCommand("-x.avi", "-i").m_Args, (Args{"zarvocore.exe", "-i", "./-x.avi"}));
}

TEST(PriorityForLevel, LevelsMapToPriorityClasses) {
    EXPECT_EQ(PriorityForLevel(0), ProcessPriority::Normal);
    EXPECT_EQ(PriorityForLevel(1), ProcessPriority::High);
    EXPECT_EQ(PriorityForLevel(2), ProcessPriority::Realtime);
    EXPECT_EQ(PriorityForLevel(3), ProcessPriority::Idle);
    EXPECT_EQ(PriorityForLevel(4), ProcessPriority::Normal);
    EXPECT_EQ(PriorityForLevel(-1), ProcessPriority::Normal);
}

} // namespace
