// What property lists show of a tree's cells and what an edited value stores in its cell.
#include "encoder_options.h"
#include "param_edit.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

namespace {
CMpegStructs* Shown(CMpegStructs* cell, const char* local = "1,1") {
    cell->nUserMode = kUserModeShown;
    cell->strLocal = local;
    return cell;
}

// A video group as the installed profiles have it: codec, size, bitrate, frame rate, aspect.
ParamTreePtr VideoTree() {
    CMpegStructs* aspect = MakeList("aspect", {"1|Stretch to fit", "2|Crop to fit", "3|Pad centred"}, 2);
    aspect->UsedType = kUsedTypeNoOption;
    CMpegStructs* vb = MakeList("vb", {"800k|800", "1500k|1500"}, 0, "Kb/s");
    vb->AlowEdit = 1;
    return MakeTree(
        {Shown(MakeList("vcodec", {"libx264|H.264", "mpeg4|MPEG-4"}, 0)),
         Shown(MakeList("s", {"|same to source", "320x240|320x240", "640x480|640x480"}, 2), "1,2"),
         Shown(vb, "1,3"), Shown(MakeList("r", {"25|25", "30|30"}, 0), "1,4"), Shown(aspect, "1,5"),
         Shown(MakeNumber("t", 0), "1,6"), Shown(MakeNumber("ss", 0), "1,7"),
         Shown(MakeText("title", "Old"), "3,1")});
}
} // namespace

TEST(ParamPresentation, GroupsFollowThePlacementAndHideSsDisabledAndUnshownCells) {
    struct Case {
        const char* key;
        const char* local;
        int userMode;
        bool enable;
        int group;
    } cases[] = {
        {"vb", "1,3", 1, true, 1}, {"ab", "2", 1, true, 2},   {"title", "3,9", 1, true, 3},
        {"x", ",2", 1, true, 2},   {"x", "4,1", 1, true, 0},  {"x", "", 1, true, 0},
        {"x", "a,1", 1, true, 0},  {"SS", "1,1", 1, true, 0}, {"x", "1,1", 2, true, 0},
        {"x", "1,1", 1, false, 0},
    };
    for (const Case& c : cases) {
        ParamTreePtr cell(MakeCell(c.key, kValueTypeText, c.enable));
        cell->strLocal = c.local;
        cell->nUserMode = c.userMode;
        EXPECT_EQ(PropertyGroupOf(cell.get()), c.group) << c.key << " " << c.local;
    }
}

TEST(ParamPresentation, ValuesOptionsAndTyping) {
    ParamTreePtr list(MakeList("r", {"25|25", "30| 30 ", "30x|30"}, 1));
    CellPresentation p = PresentCell(list.get());
    EXPECT_TRUE(p.isList);
    EXPECT_EQ(p.options, (std::vector<wxString>{"25", "30"}));
    EXPECT_EQ(p.value, "30");
    EXPECT_FALSE(p.typable);
    list->AlowEdit = 1;
    EXPECT_TRUE(PresentCell(list.get()).typable);
    list->sDefault = 7;
    EXPECT_EQ(PresentCell(list.get()).value, "");

    ParamTreePtr single(MakeList("ac", {"2|2"}, 0));
    single->AlowEdit = 1;
    EXPECT_FALSE(PresentCell(single.get()).typable);

    ParamTreePtr typed(MakeList("vb", {"800k|800"}, 0, "Kb/s"));
    typed->UsedType = kUsedTypeTypedValue;
    typed->SValue = "1500000";
    EXPECT_EQ(PresentCell(typed.get()).value, "1500 Kb/s");
    typed->SValue = "800k"; // a chosen entry, stored by its value, shows its label
    EXPECT_EQ(PresentCell(typed.get()).value, "800");

    ParamTreePtr t(MakeNumber("t", 3725));
    EXPECT_EQ(PresentCell(t.get()).value, "01:02:05");
    ParamTreePtr r(MakeNumber("r", 25.9f));
    EXPECT_EQ(PresentCell(r.get()).value, "25");
    r->fValue = 0.5f;
    EXPECT_EQ(PresentCell(r.get()).value, "");
    ParamTreePtr disabled(MakeText("title", "x"));
    disabled->nUserMode = kUserModeShown | kUserModeDisabled;
    EXPECT_FALSE(PresentCell(disabled.get()).enabled);
}

TEST(ParamEdit, ListEditsStoreTheChosenEntrysValueOrTheTypedNumber) {
    ParamTreePtr root = VideoTree();
    struct Case {
        const char* key;
        const char* text;
        const char* stored;
        const char* option;
    } cases[] = {
        {"vcodec", "MPEG-4", "mpeg4", " -vcodec mpeg4"},
        {"vb", "1500", "1500k", " -vb 1500k"},
        {"vb", "2500", "2500000", " -vb 2500000"},     // typed: Kb/s to bits
        {"vb", "  900 fast", "900000", " -vb 900000"}, // the leading number of a typed text
        {"r", "30", "30", " -r 30"},
        {"s", "320x240", "320x240", " -s 320x240"},
    };
    for (const Case& c : cases) {
        CMpegStructs* cell = FindCellByKey(root.get(), c.key);
        ASSERT_TRUE(IsAcceptableEdit(root.get(), cell, c.text)) << c.text;
        EXPECT_TRUE(ApplyTextToCell(root.get(), cell, c.text).stored);
        EXPECT_EQ(cell->UsedType, kUsedTypeTypedValue);
        EXPECT_EQ(cell->SValue, c.stored) << c.key;
        EXPECT_NE(GetParamFromTree(root.get()).Find(c.option), wxNOT_FOUND) << c.option;
    }
    EXPECT_EQ(
        GetShowParamFromTree(root.get()),
        "Video:MPEG-4,size:320x240,BitRate:900000 Kb/s,FrameRate:30,Audio:,BitRate:,Sample Rate:,Channels:");
}

// A typed bitrate is stored in bits, while the list's labels count Kb/s: a small typed number
// that reads like a label ("2" stored as 2000 beside the label 2000) is still the rate typed, in
// the list and on the command line alike.
TEST(ParamEdit, ATypedBitrateIsShownAsTheRateTheEncoderGets) {
    struct Case {
        const char* text;
        const char* shown;
        const char* option;
    } cases[] = {
        {"2", "2 Kb/s", "2000"},     {"1", "1 Kb/s", "1000"},
        {"1.5", "1 Kb/s", "1000"},   {"1 500", "1 Kb/s", "1000"},
        {"2,000", "2 Kb/s", "2000"}, {"1e3", "1 Kb/s", "1000"},
        {"3", "3 Kb/s", "3000"},     {"2500", "2500 Kb/s", "2500000"},
        {"2000", "2000", "2000k"}, // a label typed is its entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The labels of the DVD lists: multiples of 1000.
        CMpegStructs* vb = MakeList("vb", {"1000k|1000", "2000k|2000", "3000k|3000"}, 0, "Kb/s");
        vb->AlowEdit = 1;
        ParamTreePtr root = MakeTree({vb});
        ASSERT_TRUE(IsAcceptableEdit(root.get(), vb, c.text));
        ApplyTextToCell(root.get(), vb, c.text);
        EXPECT_EQ(PresentCell(vb).value, c.shown);
        EXPECT_EQ(GetParamArgsFromTree(root.get()), (std::vector<wxString>{"-vb", c.option}));
    }

    // Of a unit not in kilo, a typed value that is a label means that label's entry everywhere.
    ParamTreePtr rate = MakeTree({MakeList("r", {"30000/1001|29.97", "25|25"}, 1)});
    CMpegStructs* r = rate->pChildren[0];
    r->UsedType = kUsedTypeTypedValue;
    r->SValue = "29.97";
    EXPECT_EQ(PresentCell(r).value, "29.97");
    EXPECT_EQ(GetParamArgsFromTree(rate.get()), (std::vector<wxString>{"-r", "30000/1001"}));
}

TEST(ParamEdit, RefusedTexts) {
    ParamTreePtr root = VideoTree();
    CMpegStructs* vb = FindCellByKey(root.get(), "vb");
    CMpegStructs* t = FindCellByKey(root.get(), "t");
    CMpegStructs* title = FindCellByKey(root.get(), "title");
    for (const char* text : {"", "-500", "abc", "0", "|800"})
        EXPECT_FALSE(IsAcceptableEdit(root.get(), vb, text)) << text;
    for (const char* text : {"1:02:03", "aa:bb:cc", "-1"})
        EXPECT_FALSE(IsAcceptableEdit(root.get(), t, text)) << text;
    EXPECT_TRUE(IsAcceptableEdit(root.get(), t, ""));
    for (const char* text : {"", "a | b", std::string(300, 'x').c_str()})
        EXPECT_TRUE(IsAcceptableEdit(root.get(), title, text));
    // No cell (a name that matches nothing) is nothing to refuse.
    EXPECT_EQ(FindCellByKey(root.get(), "Video Bitrate"), nullptr);
    EXPECT_TRUE(IsAcceptableEdit(root.get(), nullptr, "x"));
}

// A typed bitrate is stored in bits; one above what the encoder takes would fail its task, so it
// is refused. A stored bitrate is shown as it is, however large.
TEST(ParamEdit, TypedBitratesStopAtWhatTheEncoderTakes) {
    ParamTreePtr root =
        MakeTree({MakeList("vb", {"800k|800"}, 0, "Kb/s"), MakeList("ab", {"128k|128"}, 0, "Kb/s"),
                  MakeList("ar", {"44100|44100"}, 0, "Hz")});
    struct Case {
        const char* key;
        const char* text;
        const char* stored; // null: refused
    } cases[] = {
        {"vb", "1000000", "1000000000"}, // 1 Gb/s, the encoder's highest
        {"vb", "1000001", nullptr},
        {"vb", "3000000", nullptr},
        {"vb", "2147484", nullptr},                 // beyond int once in bits
        {"vb", "99999999999999999999999", nullptr}, // beyond any integer
        {"ab", "1000000 Kb/s", "1000000000"},
        {"ab", "4294968", nullptr},
        {"ar", "3000000", "3000000"}, // not a bitrate: the number rule alone
    };
    for (const Case& c : cases) {
        CMpegStructs* cell = FindCellByKey(root.get(), c.key);
        EXPECT_EQ(IsAcceptableEdit(root.get(), cell, c.text), c.stored != nullptr) << c.key << " " << c.text;
        if (!c.stored) continue;
        ApplyTextToCell(root.get(), cell, c.text);
        EXPECT_EQ(cell->SValue, c.stored) << c.text;
    }

    CMpegStructs* vb = FindCellByKey(root.get(), "vb");
    for (const char* stored : {"3000000000", "9000000000000"}) {
        vb->UsedType = kUsedTypeTypedValue;
        vb->SValue = stored;
        EXPECT_EQ(PresentCell(vb).value, wxString(stored).Left(wxStrlen(stored) - 3) + " Kb/s");
    }
}

// A typed audio bitrate that the profile's audio encoder would refuse fails its task: it is
// refused while it is typed, by what the tree's "acodec" and "ac" cells give the encoder.
TEST(ParamEdit, TypedAudioBitratesStayWithinWhatTheAudioEncoderTakes) {
    struct Case {
        const char* codec;
        const char* channels;
        const char* text; // in Kb/s
        bool taken;
    } cases[] = {
        {"libopus", "2", "1", true},       {"libopus", "2", "512", true}, {"libopus", "2", "600", false},
        {"libopus", "2", "1000", false},   {"libopus", "1", "256", true}, {"libopus", "1", "300", false},
        {"wmav2", "2", "24", true},        {"wmav2", "2", "16", false},   {"wmav2", "2", "320", true},
        // Its frame's byte offsets at 44.1 kHz: 722,534,400 bit/s in stereo, half of it in mono.
        {"wmav2", "2", "722000", true},    {"wmav2", "2", "1000000", false}, {"wmav2", "1", "400000", false},
        {"ac3", "2", "640", true},         {"ac3", "2", "200", false},    {"ac3", "2", "700", false},
        {"libmp3lame", "2", "1000", true}, // clamped by the encoder itself, never refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.channels + " " + c.text);
        ParamTreePtr root = MakeTree({MakeList("acodec", {"x|X"}, 0),
                                      MakeList("ac", {"1|1", "2|2"}, c.channels[0] == '1' ? 0 : 1),
                                      MakeList("ab", {"64k|64"}, 0, "Kb/s")});
        root->pChildren[0]->sValues[0] = wxString(c.codec) + "|" + c.codec;
        EXPECT_EQ(IsAcceptableEdit(root.get(), root->pChildren[2], c.text), c.taken);
    }
    // The video bitrate is not the audio encoder's.
    ParamTreePtr opus =
        MakeTree({MakeList("acodec", {"libopus|Opus"}, 0), MakeList("vb", {"800k|800"}, 0, "Kb/s")});
    EXPECT_TRUE(IsAcceptableEdit(opus.get(), opus->pChildren[1], "1000"));
}

TEST(ParamEdit, SameToSourceDisablesTheAspectCellAndAnAspectEditSelectsItsEntry) {
    ParamTreePtr root = VideoTree();
    CMpegStructs* s = FindCellByKey(root.get(), "s");
    CMpegStructs* aspect = FindCellByKey(root.get(), "aspect");
    CellEditResult r = ApplyTextToCell(root.get(), s, "same to source");
    EXPECT_EQ(r.aspectEnabled, std::optional<bool>(false));
    EXPECT_TRUE(aspect->nUserMode & kUserModeDisabled);
    EXPECT_EQ(GetParamFromTree(root.get()).Find("-s"), wxNOT_FOUND);
    EXPECT_EQ(PresentCell(s).value, "same to source");
    r = ApplyTextToCell(root.get(), s, "640x480");
    EXPECT_EQ(r.aspectEnabled, std::optional<bool>(true));
    EXPECT_FALSE(aspect->nUserMode & kUserModeDisabled);

    r = ApplyTextToCell(root.get(), aspect, "Crop to fit");
    EXPECT_EQ(r.aspectMode, std::optional<int>(2));
    EXPECT_EQ(GetAspectMode(root.get()), 2);
    EXPECT_EQ(aspect->AlowEdit, 1);
    EXPECT_EQ(aspect->UsedType, kUsedTypeNoOption);
    EXPECT_EQ(aspect->SValue, "Crop to fit");
    EXPECT_EQ(PresentCell(aspect).value, "Crop to fit");
    // An empty text is found in the first entry; a text in no entry changes no mode.
    EXPECT_EQ(ApplyTextToCell(root.get(), aspect, "").aspectMode, std::optional<int>(1));
    EXPECT_FALSE(ApplyTextToCell(root.get(), aspect, "Zoom").aspectMode.has_value());
    EXPECT_EQ(GetAspectMode(root.get()), 1);
}

TEST(ParamEdit, NumberTextAndTimeCells) {
    ParamTreePtr root = VideoTree();
    CMpegStructs* t = FindCellByKey(root.get(), "t");
    CMpegStructs* ss = FindCellByKey(root.get(), "ss");
    CMpegStructs* title = FindCellByKey(root.get(), "title");
    EXPECT_TRUE(ApplyTextToCell(root.get(), t, "00:01:05").stored);
    EXPECT_TRUE(ApplyTextToCell(root.get(), ss, "00:00:10").stored);
    EXPECT_FLOAT_EQ(t->fValue, 65);
    EXPECT_EQ(PresentCell(t).value, "00:01:05");
    EXPECT_NE(GetParamFromTree(root.get()).Find(" -t 65 -ss 10"), wxNOT_FOUND);
    EXPECT_FALSE(ApplyTextToCell(root.get(), t, "1:05").stored);
    EXPECT_FLOAT_EQ(t->fValue, 65);

    ParamTreePtr numbers = MakeTree({MakeNumber("g", 12)});
    CMpegStructs* g = numbers->pChildren[0];
    EXPECT_TRUE(ApplyTextToCell(numbers.get(), g, "250").stored);
    EXPECT_EQ(g->SValue, "250");
    EXPECT_EQ(GetParamFromTree(numbers.get()), " -g 250");
    EXPECT_FALSE(ApplyTextToCell(numbers.get(), g, "").stored);
    EXPECT_EQ(GetParamFromTree(numbers.get()), " -g 250");

    // Blanks and "|" stay in a text cell; an empty text keeps the old one; a long one is cut.
    EXPECT_TRUE(ApplyTextToCell(root.get(), title, "My | \"best\" - clip").stored);
    EXPECT_EQ(title->SValue, "My | \"best\" - clip");
    EXPECT_FALSE(ApplyTextToCell(root.get(), title, "").stored);
    EXPECT_EQ(title->SValue, "My | \"best\" - clip");
    ApplyTextToCell(root.get(), title, wxString('y', 250));
    EXPECT_EQ(title->SValue, wxString('y', kValueChars - 1));
}
