// Encoder command lines: trim options, the text for the log and the argument vector.
#include "command_line.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<wxString>;

// start > 0 adds "-ss start"; stop > 0 adds "-t" with stop - start (70 - 10 = 60); a zero or
// negative start adds no seek, and a zero stop adds no length.
TEST(AppendTrimOptions, StartAndStopBecomeSeekAndLength) {
    struct Case {
        int start, stop;
        Args args;
    } cases[] = {
        {10, 70, {"-ss", "10", "-t", "60"}},
        {0, 60, {"-t", "60"}},
        {10, 0, {"-ss", "10"}},
        {0, 0, {}},
        {-5, 0, {}},
    };
    for (const Case& c : cases) {
        COptionList options;
        AppendTrimOptions(&options, c.start, c.stop);
        EXPECT_EQ(options.m_Args, c.args) << c.start << " " << c.stop;
    }
}

TEST(BuildConvertCommand, TextAndArgumentsComeFromTheSameParts) {
    // Picture mode 3 with a 4:3 source and a 320x180 target: at height 180 the picture is 240
    // wide, padded by (320 - 240) / 2 = 40 on each side, with aspect 320 / 180 = 1.778.
    COptionList options{{"-vcodec", "mpeg4", "-s", "320x180", "-title", "My Movie"}};
    CEncoderCommand cmd = BuildConvertCommand("/opt/app/", "  /in/a b.avi", "\t/out/\"q\" 1.mp4", options, 10,
                                              70, "640x480 [PAR 1:1 DAR 4:3]", 3);
    // The paths lose their leading blank and tab; the text quotes the paths and the blank-holding
    // title, escapes the inner quotes of the output, places the trim after the options and always
    // ends with -qmin 1 -qmax 51 -level 13 before the output.
    EXPECT_EQ(cmd.m_strText,
              "/opt/app/zarvocore.exe -y -i \"/in/a b.avi\"  -vcodec mpeg4 -s 240x180 -aspect 1.778 "
              "-padleft 40 -padright 40 -title \"My Movie\" -ss 10 -t 60 -qmin 1 -qmax 51 -level 13 "
              "\"/out/\\\"q\\\" 1.mp4\"");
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
    // The argument vector holds the bare values: no quotes or escapes, each path and the title one
    // element.
    EXPECT_EQ(cmd.m_Args, expected);
    EXPECT_EQ(cmd.m_strSrcPath, "/in/a b.avi");
    EXPECT_EQ(cmd.m_strOutPath, "/out/\"q\" 1.mp4");
}

TEST(BuildConvertCommand, WithoutOptionsOrPictureMode) {
    // Mode -1 and an empty video size add no picture options; the double blank after the input
    // stays even with no options.
    CEncoderCommand cmd = BuildConvertCommand("/a/", "/in.avi", "/out.mp4", COptionList{}, 0, 0, "", -1);
    EXPECT_EQ(cmd.m_strText, "/a/zarvocore.exe -y -i \"/in.avi\"  -qmin 1 -qmax 51 -level 13 \"/out.mp4\"");
    EXPECT_EQ(cmd.m_Args, (Args{"/a/zarvocore.exe", "-y", "-i", "/in.avi", "-qmin", "1", "-qmax", "51",
                                "-level", "13", "/out.mp4"}));
}

TEST(BuildConvertCommand, PathsThatLookLikeOptionsStayFiles) {
    // Relative paths starting with "-" get "./" in the arguments, and the text shows what is run.
    CEncoderCommand cmd = BuildConvertCommand("/a/", " -y.avi", "-i out.mp4", COptionList{}, 0, 0, "", 0);
    EXPECT_EQ(cmd.m_Args[3], "./-y.avi");
    EXPECT_EQ(cmd.m_Args.back(), "./-i out.mp4");
    EXPECT_EQ(cmd.m_strText, "/a/zarvocore.exe -y -i \"./-y.avi\"  -qmin 1 -qmax 51 -level 13 \"./-i out.mp4\"");
}

TEST(BuildConvertCommand, TheTextReadsBackAsTheArgumentsThatRun) {
    // Values that a text built on its own could misstate: an option in a title, quotes,
    // backslashes, line ends and other control characters in names, an empty value.
    const wxString title = "My \"T\" -s 1x1 X";
    struct Case {
        const char* name;
        wxString src, out, appDir;
        std::vector<wxString> options;
    } cases[] = {
        {"size option inside a title", "/in/clip.avi", "/out/clip.mp4", "/app/",
         {"-vcodec", "mpeg4", "-s", "1280x720", "-title", title}},
        {"line feed and carriage return in names", "/in/two\nlines.avi", "/out/a\rb.mp4", "/app/", {}},
        {"backslashes, tab and a bell", "/in/back\\slash\\\"q\".avi", "/out/t\tb\x07.mp4", "/app/",
         {"-comment", "ends in \\"}},
        {"empty value and a blank in the program's folder", "/in/a.avi", "/out/a.mp4", "/my apps/",
         {"-author", ""}},
        {"line separators", wxString::FromUTF8("/in/a\u2028b\u0085.avi"), "/out/a.mp4", "/app/", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptionList options;
        options.m_Args = c.options;
        const CEncoderCommand cmd =
            BuildConvertCommand(c.appDir, c.src, c.out, options, 0, 0, "1280x720 [PAR 1:1 DAR 16:9]", 3);
        // The text must stay on one line, whatever line ends the names hold.
        EXPECT_EQ(cmd.m_strText.Find('\n'), wxNOT_FOUND);
        EXPECT_EQ(cmd.m_strText.Find('\r'), wxNOT_FOUND);
        // ReadCommandText must parse the text back into exactly the argument vector, so the text
        // and what runs cannot drift apart.
        EXPECT_EQ(ReadCommandText(cmd.m_strText), std::optional<Args>(cmd.m_Args)) << cmd.m_strText;
    }

    // The title stays one value and the size that runs is the one the text shows.
    COptionList options;
    // Only the real -s value is rewritten, not the "-s 1x1" inside the title: a 4:3 source at
    // height 720 is 960 wide, padded by (1280 - 960) / 2 = 160 per side.
    options.m_Args = {"-s", "1280x720", "-title", title};
    const CEncoderCommand cmd = BuildConvertCommand("/app/", "/in/a.avi", "/out/a.mp4", options, 0, 0,
                                                    "640x480 [PAR 1:1 DAR 4:3]", 3);
    EXPECT_EQ(cmd.m_strText, "/app/zarvocore.exe -y -i \"/in/a.avi\"  -s 960x720 -aspect 1.778 -padleft 160 "
                             "-padright 160 -title \"My \\\"T\\\" -s 1x1 X\" -qmin 1 -qmax 51 -level 13 "
                             "\"/out/a.mp4\"");
}

TEST(BuildConvertCommand, TheLogTextIsReadByAShellAsTheArgumentsThatRun) {
    // What a shell would take for other text or run: a bare single quote, control characters, a
    // command substitution and backquotes, expansions, comments and operators.
    struct Case {
        const char* name;
        wxString src, out, appDir;
        std::vector<wxString> options;
    } cases[] = {
        {"a copyright of Don't", "/in/a.avi", "/out/a.mp4", "/app/", {"-copyright", "Don't"}},
        {"quotes in names", "/in/it's \"q\".avi", "/out/'.mp4", "/app/", {}},
        {"tab, line feed, carriage return and a control character", "/in/t\tb.avi", "/out/a\r\nb.mp4",
         "/app/", {"-comment", "one\ntwo\x01\x7F"}},
        {"command substitution and backquotes", "/in/$(touch x).avi", "/out/`id`.mp4", "/app/",
         {"-title", "$(touch x) `id` ${HOME} $HOME"}},
        {"backslashes and history", "/in/a\\b!.avi", "/out/c\\.mp4", "/app/", {"-author", "\\!x\\"}},
        {"globs, a comment, a tilde and operators", "/in/*.avi", "/out/~a#b.mp4", "/my apps;rm/",
         {"-title", "~ #c *?[a] {a,b} a=b;c&d|e<f>g (h)", "-genre", "#"}},
        {"empty value and line separators", wxString::FromUTF8("/in/\u00e9\u2028\u0085.avi"), "/out/a.mp4",
         "/app/", {"-author", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COptionList options;
        options.m_Args = c.options;
        // The trim of 5 to 9 adds "-ss 5 -t 4", so the shell-read log text must carry those
        // arguments too.
        const CEncoderCommand cmd = BuildConvertCommand(c.appDir, c.src, c.out, options, 5, 9, "", -1);
        // ShellWords reads the log text as a shell would, and the words must equal the vector run,
        // so no quote, expansion or operator in a name or value can split, join or add an
        // argument.
        EXPECT_EQ(ShellWords(cmd.m_strLogText), std::optional<Args>(cmd.m_Args)) << cmd.m_strLogText;
    }

    // Plain names keep the line as it has always read.
    const CEncoderCommand plain = BuildConvertCommand("/a/", "/in/my clip.avi", "/out.mp4", COptionList{}, 0, 0, "", -1);
    // For names with nothing a shell treats specially, the log text keeps the same form as
    // m_strText.
    EXPECT_EQ(plain.m_strLogText, "/a/zarvocore.exe -y -i \"/in/my clip.avi\"  -qmin 1 -qmax 51 -level 13 \"/out.mp4\"");
}

TEST(BuildProbeCommand, ProgramByItsBareNameAndThePathAsOneArgument) {
    // The program goes by its bare name, the option "-i " becomes "-i" in the arguments, and the
    // path stays one argument with its quotes.
    CEncoderCommand probe = BuildProbeCommand("/v/my \"clip\".avi", "-i ");
    EXPECT_EQ(probe.m_strText, "zarvocore.exe -i  \"/v/my \"clip\".avi\"");
    EXPECT_EQ(probe.m_Args, (Args{"zarvocore.exe", "-i", "/v/my \"clip\".avi"}));
    // A path starting with "-" gets "./" here as in the convert command.
    EXPECT_EQ(BuildProbeCommand("-x.avi", "-i").m_Args, (Args{"zarvocore.exe", "-i", "./-x.avi"}));
}

// Levels 0 to 3 map to Normal, High, Realtime and Idle; 4, -1 and any other level get Normal.
TEST(PriorityForLevel, LevelsMapToPriorityClasses) {
    EXPECT_EQ(PriorityForLevel(0), ProcessPriority::Normal);
    EXPECT_EQ(PriorityForLevel(1), ProcessPriority::High);
    EXPECT_EQ(PriorityForLevel(2), ProcessPriority::Realtime);
    EXPECT_EQ(PriorityForLevel(3), ProcessPriority::Idle);
    EXPECT_EQ(PriorityForLevel(4), ProcessPriority::Normal);
    EXPECT_EQ(PriorityForLevel(-1), ProcessPriority::Normal);
}

} // namespace
