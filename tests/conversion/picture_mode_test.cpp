// The picture-mode rewrite of the size option, as text and as an argument vector.
#include "command_line.h"
#include "picture_mode.h"
#include "utils.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* source;
    const char* options;
    int mode;
    const char* expected; // nullptr: the options come back exactly as given
    const char* frame = ""; // the display aspect of the target frame; empty: square pixels
};

const Case kCases[] = {
    // Source narrower than the target.
    {"640x480 [PAR 1:1 DAR 4:3]", "-vcodec mpeg4 -s 320x180 -r 25", 3,
     " -vcodec mpeg4 -s 240x180 -aspect 1.778 -padleft 40 -padright 40 -r 25"},
    {"640x480 [PAR 1:1 DAR 4:3]", "-vcodec mpeg4 -s 320x180 -r 25", 2,
     " -vcodec mpeg4 -croptop 60 -cropbottom 60 -s 320x180 -aspect 1.778 -r 25"},
    {"640x480", "-s 320x180", 6, " -s 240x180 -aspect 1.778 -padleft 40 -padright 40"}, // as mode 3
    {"640x480", "-s 320x180", 7, " -s 240x180 -aspect 1.778 -padleft 40 -padright 40"},
    {"400x400", "-s 490x400", 3, " -s 400x400 -aspect 1.225 -padleft 46 -padright 44"}, // a pad of 45
    {"400x400", "-s 491x400", 4, " -s 400x400 -aspect 1.228 -padright 92"},
    {"400x400", "-s 491x400", 5, " -s 400x400 -aspect 1.228 -padleft 92"},
    // Source wider than the target; "-s" as the first token.
    {"1280x720", "-s 640x480", 3, " -s 640x360 -aspect 1.333 -padtop 60 -padbottom 60"},
    {"1280x720", "-s 640x480", 2, " -cropleft 160 -cropright 160 -s 640x480 -aspect 1.333"},
    {"1280x720", "-s 640x480", 4, " -s 640x360 -aspect 1.333 -padtop 60 -padbottom 60"},   // as mode 3
    {"1000x482", "-s 500x300", 3, " -s 500x242 -aspect 1.667 -padtop 30 -padbottom 28"},   // 241 becomes 242
    {"1000x482", "-s 500x301 -r 25", 7, " -s 500x242 -aspect 1.661 -padtop 59  -r 25"},    // odd, not evened
    {"1000x482", "-s 500x301 -r 25", 6, " -s 500x242 -aspect 1.661 -padbottom 60  -r 25"}, // evened
    {"1000x482", "-s 500x301", 7, " -s 500x242 -aspect 1.661 -padtop 59 "},
    // Stretch, and equal shapes in every mode.
    {"640x480", "-s 320x180", 1, " -s 320x180 -aspect 1.778"},
    {"640x480", "-s 320x240", 1, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 2, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 3, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 4, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 5, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 6, " -s 320x240 -aspect 1.333"},
    {"640x480", "-s 320x240", 7, " -s 320x240 -aspect 1.333"},
    // Tokens: runs of blanks collapse, the last "-s" wins, "-S" counts, a trailing blank stays.
    {"640x480", "-vcodec  mpeg4   -s 320x240", 1, " -vcodec mpeg4 -s 320x240 -aspect 1.333"},
    {"640x480", "-s 100x100 -s 320x180", 1, " -s 100x100 -s 320x180 -aspect 1.778"},
    {"640x480", "-S 320x180", 1, " -S 320x180 -aspect 1.778"},
    {"640x480", "-s 320x240 ", 1, " -s 320x240 -aspect 1.333 "},
    {"  640x480", "-s 320x240", 1, " -s 320x240 -aspect 1.333"}, // width left-trimmed
    // The size option is the switch in option position, never a value that reads "-s".
    {"640x480", "-s 320x180 -title -s -author x", 3,
     " -s 240x180 -aspect 1.778 -padleft 40 -padright 40 -title -s -author x"},
    {"640x480", "-title -s 320x180 -r 25", 1, nullptr},
    {"640x480", "-title -s -s 320x180", 1, " -title -s -s 320x180 -aspect 1.778"},
    {"640x480", "-y -an -s 320x180", 1, " -y -an -s 320x180 -aspect 1.778"},
    {"640x480", "-title My Movie -s 320x180", 1, " -title My Movie -s 320x180 -aspect 1.778"},
    // The shape limits themselves pass.
    {"10000x100", "-s 320x240", 1, " -s 320x240 -aspect 1.333"},
    {"100x10000", "-s 320x240", 1, " -s 320x240 -aspect 1.333"},
    // Unchanged, character for character.
    {"640x480", " -s 320x180  -r 25", 0, nullptr},
    {"640x480", " -s 320x180  -r 25", 8, nullptr},
    {"640x480", " -s 320x180  -r 25", -1, nullptr},
    {"640x480", "-vcodec mpeg4  -r 25", 3, nullptr}, // no "-s"
    {"640x480", "-vcodec mpeg4 -s", 3, nullptr},     // "-s" last
    {"640x480", "-vcodec mpeg4 -s ", 3, nullptr},    // empty size token
    {"640x", "-s 320x180", 3, nullptr},              // height 0
    {"x480", "-s 320x180", 3, nullptr},              // "x" at position 0
    {"640", "-s 320x180", 3, nullptr},
    {"", "-s 320x180", 3, nullptr},
    {"abcx480", "-s 320x180", 3, nullptr},   // unreadable width
    {"10001x100", "-s 320x180", 3, nullptr}, // wider than 100:1
    {"100x10001", "-s 320x180", 3, nullptr},
    {"640x480", "-s qvga", 3, nullptr}, // a named size has no shape
    {"640x480", "-s 0x480", 3, nullptr},
    {"640x480", "-s 320x0", 3, nullptr},
};

std::vector<wxString> Words(const wxString& text) {
    std::vector<wxString> words;
    SplitString(text, &words, " ", false);
    std::erase_if(words, [](const wxString& w) { return w.empty(); });
    return words;
}

// Options written as text, split into the arguments the encoder gets, and rewritten.
std::vector<wxString> Rewritten(const wxString& source, const wxString& options, int mode,
                                const wxString& frame = {}) {
    return ApplyPictureModeArgs(source, Words(options), mode, frame);
}

TEST(ApplyPictureMode, RewritesTheSizeOptionAsTheModeSays) {
    for (const Case& c : kCases) {
        wxString expected = c.expected ? wxString(c.expected) : wxString(c.options);
        EXPECT_EQ(Rewritten(c.source, c.options, c.mode), Words(expected))
            << "source " << c.source << ", options \"" << c.options << "\", mode " << c.mode;
    }
}

// The options come out as `c` expects.
void ExpectRewrite(const Case& c) {
    const wxString expected = c.expected ? wxString(c.expected) : wxString(c.options);
    EXPECT_EQ(Rewritten(c.source, c.options, c.mode, c.frame), Words(expected))
        << "source " << c.source << ", options \"" << c.options << "\", mode " << c.mode << ", frame "
        << c.frame;
}

TEST(ApplyPictureMode, ArgumentFormKeepsValuesWithBlanksWhole) {
    std::vector<wxString> args = {"-title", "My -s 1x1 Movie", "-s", "320x180", "-r", "25"};
    std::vector<wxString> expected = {"-title", "My -s 1x1 Movie", "-croptop", "60",    "-cropbottom", "60",
                                      "-s",     "320x180",         "-aspect",  "1.778", "-r",          "25"};
    EXPECT_EQ(ApplyPictureModeArgs("640x480", args, 2), expected);

    // A value that reads "-s" is no size option.
    std::vector<wxString> titled = {"-s", "320x180", "-title", "-s", "-author", "x"};
    EXPECT_EQ(ApplyPictureModeArgs("640x480", titled, 1),
              (std::vector<wxString>{"-s", "320x180", "-aspect", "1.778", "-title", "-s", "-author", "x"}));

    // Crop before a leading "-s".
    EXPECT_EQ(ApplyPictureModeArgs("1280x720", {"-s", "640x480"}, 2),
              (std::vector<wxString>{"-cropleft", "160", "-cropright", "160", "-s", "640x480", "-aspect",
                                     "1.333"}));
}

// Pixels that are not square: the size text's note gives the shape shown. A source gets what a
// square-pixel source of the same shown size gets, in every mode but crop.
TEST(ApplyPictureMode, NonSquarePixelsFitAsTheSquareSourceOfTheSameShownShape) {
    const struct {
        const char* source;
        const char* square;
    } kSources[] = {
        {"720x576 [PAR 16:15 DAR 4:3]", "768x576"},    // PAL shown at 4:3
        {"720x576 [PAR 64:45 DAR 16:9]", "1024x576"},  // PAL shown at 16:9
        {"720x480 [PAR 8:9 DAR 4:3]", "640x480"},      // NTSC shown at 4:3
        {"1440x1080 [PAR 4:3 DAR 16:9]", "1920x1080"}, // HDV
        {"720x576 [DAR 16:9]", "1024x576"},            // a note without the pixels' shape
        {"720x576 [PAR 64:45]", "1024x576"},           // and one without the shown shape
    };
    const char* kTargets[] = {"-s 640x480 -r 25", "-s 320x180", "-s 720x576", "-s 352x288", "-s 480x480"};
    for (const auto& source : kSources)
        for (const char* target : kTargets)
            for (int mode : {1, 3, 4, 5, 6, 7})
                EXPECT_EQ(Rewritten(source.source, target, mode), Rewritten(source.square, target, mode))
                    << source.source << ", " << target << ", mode " << mode;
}

TEST(ApplyPictureMode, NonSquarePixelsGetTheBarsOfTheirShownShapeAndCropStoredColumns) {
    const Case kShown[] = {
        // Into 640x480: a 4:3 source fills it, a 16:9 one gets bars above and below.
        {"720x576 [PAR 16:15 DAR 4:3]", "-s 640x480", 3, " -s 640x480 -aspect 1.333"},
        {"720x576 [PAR 64:45 DAR 16:9]", "-s 640x480", 3, " -s 640x360 -aspect 1.333 -padtop 60 -padbottom 60"},
        // Crops are cut from the stored picture: 90 stored columns are 128 shown ones.
        {"720x576 [PAR 64:45 DAR 16:9]", "-s 640x480", 2, " -cropleft 90 -cropright 90 -s 640x480 -aspect 1.333"},
        {"720x576 [PAR 16:15 DAR 4:3]", "-s 320x180", 2, " -croptop 72 -cropbottom 72 -s 320x180 -aspect 1.778"},
        // Square pixels and notes that say nothing usable keep the stored shape.
        {"720x576 [PAR 1:1 DAR 5:4]", "-s 640x480", 3, " -s 600x480 -aspect 1.333 -padleft 20 -padright 20"},
        {"720x576 [PAR 0:1 DAR 0:0]", "-s 640x480", 3, " -s 600x480 -aspect 1.333 -padleft 20 -padright 20"},
        {"720x576 [SAR 16:15]", "-s 640x480", 3, " -s 600x480 -aspect 1.333 -padleft 20 -padright 20"},
        // A shown shape outside 0.01 to 100 is refused like a stored one.
        {"100x100 [PAR 1000:1 DAR 1000:1]", "-s 640x480", 3, nullptr},
    };
    for (const Case& c : kShown)
        ExpectRewrite(c);
}

// A frame shown at another shape than its pixels count (a disc's 720x576 shown at 4:3): the
// output is marked with that shape and the picture fitted to the frame as shown.
TEST(ApplyPictureMode, AFrameShownAtItsDisplayAspectIsMarkedSoAndFittedAsShown) {
    const Case kFrames[] = {
        // DVD PAL at 4:3 (pixels 16:15).
        {"640x480 [PAR 1:1 DAR 4:3]", "-s 720x576", 3, " -s 720x576 -aspect 1.333", "4:3"},
        {"720x576 [PAR 16:15 DAR 4:3]", "-s 720x576", 3, " -s 720x576 -aspect 1.333", "4:3"},
        {"1280x720", "-s 720x576", 3, " -s 720x432 -aspect 1.333 -padtop 72 -padbottom 72", "4:3"},
        {"720x576 [PAR 64:45 DAR 16:9]", "-s 720x576", 3, " -s 720x432 -aspect 1.333 -padtop 72 -padbottom 72",
         "4:3"},
        {"1280x720", "-s 720x576", 7, " -s 720x432 -aspect 1.333 -padtop 144 ", "4:3"},
        {"1280x720", "-s 720x576", 2, " -cropleft 160 -cropright 160 -s 720x576 -aspect 1.333", "4:3"},
        {"1280x720", "-s 720x576", 1, " -s 720x576 -aspect 1.333", "4:3"},
        {"480x480", "-s 720x576", 3, " -s 540x576 -aspect 1.333 -padleft 90 -padright 90", "4:3"},
        {"480x480", "-s 720x576", 4, " -s 540x576 -aspect 1.333 -padright 180", "4:3"},
        // The same frame shown at 16:9 (pixels 64:45).
        {"1280x720", "-s 720x576", 3, " -s 720x576 -aspect 1.778", "16:9"},
        {"640x480", "-s 720x576", 3, " -s 540x576 -aspect 1.778 -padleft 90 -padright 90", "16:9"},
        // DVD NTSC and VCD PAL at 4:3.
        {"1280x720", "-s 720x480", 3, " -s 720x360 -aspect 1.333 -padtop 60 -padbottom 60", "4:3"},
        {"1280x720", "-s 352x288", 3, " -s 352x216 -aspect 1.333 -padtop 36 -padbottom 36", "4:3"},
        // No usable display aspect: the frame's pixels are square.
        {"1280x720", "-s 720x576", 3, " -s 720x406 -aspect 1.250 -padtop 86 -padbottom 84", ""},
        {"1280x720", "-s 720x576", 3, " -s 720x406 -aspect 1.250 -padtop 86 -padbottom 84", "0:3"},
        {"1280x720", "-s 720x576", 3, " -s 720x406 -aspect 1.250 -padtop 86 -padbottom 84", "wide"},
        // A mode outside 1 to 7 leaves the options alone, frame or not.
        {"1280x720", "-s 720x576", 0, "-s 720x576", "4:3"},
    };
    for (const Case& c : kFrames)
        ExpectRewrite(c);

    // The option list carries its frame's aspect to the command.
    COptionList disc{{"-vcodec", "mpeg2video", "-s", "720x576"}, "4:3"};
    const CEncoderCommand cmd = BuildConvertCommand("/a/", "/in.mkv", "/out.mpg", disc, 0, 0, "1280x720", 3);
    EXPECT_TRUE(
        cmd.m_strText.Contains(" -vcodec mpeg2video -s 720x432 -aspect 1.333 -padtop 72 -padbottom 72 "))
        << cmd.m_strText;
}

} // namespace
