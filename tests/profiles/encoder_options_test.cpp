// Encoder options, the profile description and the picture mode of a tree.
#include "encoder_options.h"
#include "test_support.h"
#include "tree_builder.h"

#include <gtest/gtest.h>

namespace {

// The argument form joined the way the text form is written.
wxString JoinArgs(const std::vector<wxString>& args) {
    // Each argument gets a leading space, so a non-empty list joins to the same leading-space form
    // as the text form (e.g. {"-r","25"} gives " -r 25"), and an empty list gives "".
    wxString text;
    for (const wxString& a : args)
        text += " " + a;
    return text;
}

// The text form and the argument form must agree: joining the arguments has to reproduce the
// expected string exactly, so both functions are checked against one value.
void ExpectOptions(const CMpegStructs* root, const wxString& expected) {
    EXPECT_EQ(GetParamFromTree(root), expected);
    EXPECT_EQ(JoinArgs(GetParamArgsFromTree(root)), expected);
}

TEST(EncoderOptions, EmptyTrees) {
    // A null root and a root with no children both give nothing, in both forms.
    ExpectOptions(nullptr, "");
    ParamTreePtr root = MakeTree({});
    ExpectOptions(root.get(), "");
}

TEST(EncoderOptions, EachCellKindInSlotOrder) {
    // Options follow the children's order. The list cell's sDefault of 1 picks its second entry,
    // so its value part "xvid" is written, not the first entry's.
    ParamTreePtr root = MakeTree({MakeList("vcodec", {"mpeg4|MPEG-4", "xvid|XviD"}, 1), MakeNumber("r", 25),
                                  MakeText("title", "My 100% - Movie")});
    ExpectOptions(root.get(), " -vcodec xvid -r 25 -title My 100% - Movie");
    // The title keeps its spaces and '%' and stays one argument, which the joined check alone
    // could not tell apart from several.
    EXPECT_EQ(GetParamArgsFromTree(root.get()),
              (std::vector<wxString>{"-vcodec", "xvid", "-r", "25", "-title", "My 100% - Movie"}));
}

// Each of these cells, alone in a tree, gives an empty string in both forms. The "aspect" key is
// left out whatever its letter case, and a number gives nothing at 0 or below.
TEST(EncoderOptions, CellsThatGiveNothing) {
    struct Case {
        const char* what;
        CMpegStructs* cell;
    } cases[] = {
        {"disabled",
         [] {
             auto* c = MakeList("vcodec", {"mpeg4|MPEG-4"}, 0);
             c->Enable = 0;
             return c;
         }()},
        {"aspect", MakeList("aspect", {"3|Pad"}, 0)},
        {"ASPECT", MakeList("ASPECT", {"3|Pad"}, 0)},
        {"aSpEcT", MakeList("aSpEcT", {"3|Pad"}, 0)},
        {"UsedType 2",
         [] {
             auto* c = MakeList("f", {"mp4|MP4"}, 0);
             c->UsedType = 2;
             return c;
         }()},
        {"empty value part", MakeList("s", {"|same to source", "320x240|320x240"}, 0)},
        {"sDefault -1", MakeList("s", {"320x240|320x240"}, -1)},
        {"sDefault past end", MakeList("s", {"320x240|320x240"}, 1)},
        {"number 0", MakeNumber("g", 0)},
        {"number below 0", MakeNumber("g", -4)},
        {"empty text", MakeText("title", "")},
        {"group", MakeCell("grp", kValueTypeGroup)},
        {"no type", MakeCell("x", -1)},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE names the failing case, since every case shares the same assertions.
        SCOPED_TRACE(c.what);
        ParamTreePtr root = MakeTree({c.cell});
        ExpectOptions(root.get(), "");
    }
}

// Each case shows how one cell's stored value becomes the text after its key.
TEST(EncoderOptions, ValuesAsTheEncoderGetsThem) {
    struct Case {
        const char* what;
        CMpegStructs* cell;
        const char* expected;
    } cases[] = {
        {"value part, trimmed at the right", MakeList("vb", {"800k  |800"}, 0), " -vb 800k"},
        {"value without label", MakeList("ac", {"2"}, 0), " -ac 2"},
        {"29.97 rounds", MakeNumber("r", 29.97f), " -r 30"},
        {"small number rounds to 0", MakeNumber("r", 0.4f), " -r 0"},
        {"text kept as it is", MakeText("comment", " a  b "), " -comment  a  b "},
        {"typed value wins over sDefault",
         [] {
             auto* c = MakeList("ab", {"64k|64", "128k|128"}, 0);
             // With UsedType 102 the typed SValue is used in place of the entry at sDefault.
             c->UsedType = 102;
             c->SValue = "96000";
             return c;
         }(),
         " -ab 96000"},
        {"typed value cut at |",
         [] {
             auto* c = MakeList("ab", {"64k|64"}, 0);
             c->UsedType = 102;
             c->SValue = "96000|x";
             return c;
         }(),
         " -ab 96000"},
        {"typed label means its entry",
         [] {
             // The typed "29.97" matches the label of the first entry, so that entry's value part
             // "30000/1001" is written.
             auto* c = MakeList("r", {"30000/1001|29.97", "25|25"}, 1);
             c->UsedType = 102;
             c->SValue = "29.97";
             return c;
         }(),
         " -r 30000/1001"},
        {"leading blank in the key", MakeList(" vb", {"800k|800"}, 0), " -vb 800k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParamTreePtr root = MakeTree({c.cell});
        ExpectOptions(root.get(), c.expected);
    }
}

TEST(EncoderOptions, SameToSourceChosenInAPropertyListGivesNoSize) {
    // A property list stores the chosen label as a typed value.
    ParamTreePtr root = MakeTree({MakeList("s", {"|same to source", "320x240|320x240"}, 1)});
    // A typed label that names an entry with an empty value part writes nothing. A typed value
    // matching no label, such as "640x480", is written as it stands.
    root->pChildren[0]->UsedType = 102;
    root->pChildren[0]->SValue = "same to source";
    ExpectOptions(root.get(), "");
    root->pChildren[0]->SValue = "640x480";
    ExpectOptions(root.get(), " -s 640x480");
}

TEST(EncoderOptions, FromFile) {
    TempDir dir;
    // The two sections give " -acodec aac" from the list's first entry and " -g 12" from fValue. A
    // file that does not exist gives "" rather than failing.
    WriteBytes(dir / "p.ini",
               "[allset]\nnumbersofnodes=2\n"
               "[node0]\nstrCelltName=acodec\nstrFatherName=TOP\nEnable=TRUE\nnValueType=1\n"
               "nStrArraySize=1\nsValues[0]=aac|AAC\nsDefault=0\n"
               "[node1]\nstrCelltName=g\nstrFatherName=TOP\nEnable=TRUE\nnValueType=2\nfValue=12\n");
    EXPECT_EQ(GetParamFromFile(dir / "p.ini"), " -acodec aac -g 12");
    EXPECT_EQ(GetParamFromFile(dir / "missing.ini"), "");
}

TEST(EncoderOptions, ValueAndLabelParts) {
    struct Case {
        const char* entry;
        const char* value;
        const char* label;
    } cases[] = {{"xvid|XviD", "xvid", "XviD"},
                 {" a |  b  |c", " a", "  b"},
                 {"|same to source", "", "same to source"},
                 {"plain ", "plain", "plain"},
                 {"", "", ""},
                 {"v|", "v", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(GetValuePart(c.entry), c.value);
        EXPECT_EQ(GetValueLabel(c.entry), c.label);
    }
}

// Builds nine list cells in the fixed key order, each with one entry "v|label" selected, so the
// description takes each label as given. pChildren is indexed directly, up to nine.
ParamTreePtr DescriptionTree(const char* labels[9]) {
    static const char* keys[] = {"vcodec", "s", "vb", "r", "aspect", "acodec", "ab", "ar", "ac"};
    ParamTreePtr root = MakeTree({});
    for (int i = 0; i < 9; ++i) {
        auto* cell = MakeCell(keys[i], kValueTypeList);
        cell->sValues[0] = wxString("v|") + labels[i];
        cell->nStrArraySize = 1;
        cell->sDefault = 0;
        root->pChildren[root->nChildCount++] = cell;
    }
    return root;
}

TEST(ProfileDescription, ShowsTheEightLabelsInKeyOrder) {
    // Nine labels go in but eight appear: "Stretch" from the aspect cell has no place in the
    // description.
    const char* labels[9] = {"XviD", "352x288", "800", "25", "Stretch", "MP3", "128", "44100", "2"};
    ParamTreePtr root = DescriptionTree(labels);
    EXPECT_EQ(GetShowParamFromTree(root.get()), "Video:XviD,size:352x288,BitRate:800,FrameRate:25,Audio:MP3,"
                                                "BitRate:128,Sample Rate:44100,Channels:2");
    EXPECT_EQ(GetShowParamFromTree(nullptr), "");
}

TEST(ProfileDescription, EmptyLabelsTypedValuesAndMissingCells) {
    const char* labels[9] = {"", "352x288", "800", "25", "Stretch", "MP3", "128", "44100", "2"};
    ParamTreePtr root = DescriptionTree(labels);
    // An empty video label shows as "Auto".
    EXPECT_EQ(GetShowParamFromTree(root.get()), "Video:Auto,size:352x288,BitRate:800,FrameRate:25,Audio:MP3,"
                                                "BitRate:128,Sample Rate:44100,Channels:2");
    // A typed bitrate shows with its unit after a space ("1500000 Kb/s"). The empty typed audio
    // bitrate shows as "Auto", and the typed sample rate is cut at '|'.
    CMpegStructs* vb = FindNode(root.get(), "vb");
    vb->UsedType = 102;
    vb->SValue = "1500000";
    vb->strUnit = "Kb/s";
    CMpegStructs* ab = FindNode(root.get(), "ab");
    ab->UsedType = 102; // nothing typed and no unit: a blank piece
    CMpegStructs* ar = FindNode(root.get(), "ar");
    ar->UsedType = 102;
    ar->SValue = "48000|junk";
    // A key without a list cell keeps its place, empty.
    FindNode(root.get(), "s")->nValueType = kValueTypeText;
    EXPECT_EQ(GetShowParamFromTree(root.get()),
              "Video:Auto,size:,BitRate:1500000 Kb/s,FrameRate:25,Audio:MP3,"
              "BitRate:Auto,Sample Rate:48000,Channels:2");
}

// The mode is the number at the start of the selected entry's value part, after leading blanks ("
// 5x" gives 5).
TEST(AspectMode, FromTheAspectCell) {
    struct Case {
        const char* what;
        CMpegStructs* cell;
        int expected;
    } cases[] = {
        {"value part 3", MakeList("aspect", {"1|Stretch", "3|Pad"}, 1), 3},
        {"typed value plays no part",
         [] {
             auto* c = MakeList("aspect", {"2|Crop"}, 0);
             c->UsedType = 102;
             c->SValue = "7";
             return c;
         }(),
         2},
        {"leading blanks and text", MakeList("aspect", {"  5x|Pad left"}, 0), 5},
        {"no number", MakeList("aspect", {"pad|Pad"}, 0), 0},
        {"nothing selected", MakeList("aspect", {"3|Pad"}, -1), 0},
        {"key case matters", MakeList("Aspect", {"3|Pad"}, 0), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A size cell comes first, so the aspect cell has to be found by its key rather than by
        // its position.
        ParamTreePtr root = MakeTree({MakeList("s", {"320x240|320x240"}, 0), c.cell});
        EXPECT_EQ(GetAspectMode(root.get()), c.expected);
    }
    EXPECT_EQ(GetAspectMode(nullptr), -1);
}

TEST(FrameAspect, FromTheHiddenCellAndNoOptionOfItsOwn) {
    // Marks the cell hidden: UsedType 2, so it writes no option, and nUserMode 0.
    auto hidden = [](std::initializer_list<const char*> values, int sel) {
        CMpegStructs* cell = MakeList("frameaspect", values, sel);
        cell->UsedType = 2;
        cell->nUserMode = 0;
        return cell;
    };
    ParamTreePtr wide = MakeTree({MakeList("s", {"720x576|720x576"}, 0), hidden({"4:3|4:3", "16:9|16:9"}, 1)});
    // The selected entry's value part gives the shape, here "16:9" from index 1.
    EXPECT_EQ(GetFrameAspect(wide.get()), "16:9");
    ExpectOptions(wide.get(), " -s 720x576"); // the picture mode writes "-aspect", not the cell
    // A selection past the one entry, a tree with no frameaspect cell, and a null root all give
    // "".
    ParamTreePtr none = MakeTree({MakeList("s", {"720x576|720x576"}, 0), hidden({"4:3|4:3"}, 5)});
    EXPECT_EQ(GetFrameAspect(none.get()), "");
    ParamTreePtr square = MakeTree({MakeList("s", {"640x480|640x480"}, 0)});
    EXPECT_EQ(GetFrameAspect(square.get()), "");
    EXPECT_EQ(GetFrameAspect(nullptr), "");
}

} // namespace
