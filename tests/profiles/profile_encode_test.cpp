// Every installed profile converts a real clip with the encoder program: with its own values, and
// with every value the property lists offer set to its first and to its last entry.
#include "encoder_options.h"
#include "profile_list.h"
#include "startup.h"
#include "test_media.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <map>

namespace {

const wxString kData = CORVANE_SOURCE_DIR "data/";
const wxString kEncoder = CORVANE_APP_DIR "zarvocore.exe";

// Runs the encoder program; a stuck conversion is killed and fails the test instead of hanging it.
ProgramRun RunEncoder(const std::vector<wxString>& args) {
    std::vector<wxString> argv{kEncoder};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, 240);
}

// The codec name the libraries report for a file made with an encoder.
std::string DecodedCodec(const wxString& encoder) {
    static const std::map<wxString, std::string> names = {{"libx264", "h264"},
                                                          {"mpeg4", "mpeg4"},
                                                          {"libxvid", "mpeg4"},
                                                          {"wmv2", "wmv2"},
                                                          {"flv", "flv1"},
                                                          {"mpeg2video", "mpeg2video"},
                                                          {"mpeg1video", "mpeg1video"},
                                                          {"libvpx", "vp8"},
                                                          {"libvpx-vp9", "vp9"},
                                                          {"libtheora", "theora"},
                                                          {"aac", "aac"},
                                                          {"libmp3lame", "mp3"},
                                                          {"wmav2", "wmav2"},
                                                          {"ac3", "ac3"},
                                                          {"mp2", "mp2"},
                                                          {"libvorbis", "vorbis"},
                                                          {"libopus", "opus"}};
    auto it = names.find(encoder);
    return it == names.end() ? "unknown encoder " + encoder.ToStdString() : it->second;
}

enum class Variant { Defaults, FirstValues, LastValues };

struct Case {
    ProfileListEntry profile;
    Variant variant;
};

// Shown by the test runner in place of the raw bytes of a case.
void PrintTo(const Case& c, std::ostream* os) {
    const char* variants[] = {"defaults", "first values", "last values"};
    *os << c.profile.name.ToStdString() << ", " << variants[static_cast<int>(c.variant)];
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    for (char c : info.param.profile.path.AfterLast('/').BeforeLast('.').ToStdString())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    const char* variants[] = {"Defaults", "FirstValues", "LastValues"};
    return name + "_" + variants[static_cast<int>(info.param.variant)];
}

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (const ProfileListEntry& p : ReadProfileList(kData + "profile.ini", nullptr))
        for (Variant v : {Variant::Defaults, Variant::FirstValues, Variant::LastValues})
            cases.push_back({p, v});
    return cases;
}

class ProfileEncodeTest : public testing::TestWithParam<Case> {
  protected:
    static inline TempDir* s_dir = nullptr;
    static inline wxString s_clip;

    static void SetUpTestSuite() {
        g_strAppDir = kData; // the profile list's paths are relative to it
        s_dir = new TempDir;
        s_clip = *s_dir / "source.mp4";
        ClipOptions clipOptions;      // 160x120, 25 fps, stereo 44100 Hz
        clipOptions.seconds = 0.5; // a dozen frames: every stage runs, large sizes stay quick
        std::string error;
        ASSERT_TRUE(MakeTestClip(s_clip.ToStdString(), clipOptions, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
};

TEST_P(ProfileEncodeTest, ConvertsAndProbesBack) {
    const Case& c = GetParam();
    CParamTree tree;
    tree.Load(kData + c.profile.path);
    CMpegStructs* root = tree.GetRoot();
    ASSERT_GT(root->nChildCount, 0);
    // Every value a user can choose in a property list: shown, enabled list cells.
    for (int i = 0; i < root->nChildCount; ++i) {
        CMpegStructs* cell = root->pChildren[i];
        const bool choosable = (cell->nUserMode & kUserModeShown) && !(cell->nUserMode & kUserModeDisabled);
        if (cell->nValueType != kValueTypeList || !choosable) continue;
        if (c.variant == Variant::FirstValues) cell->sDefault = 0;
        if (c.variant == Variant::LastValues) cell->sDefault = cell->nStrArraySize - 1;
    }
    if (CMpegStructs* title = FindNode(root, "title")) title->SValue = "A \"quoted\" - title";

    const std::vector<wxString> options = GetParamArgsFromTree(root);
    // The option text splits back into the same arguments at " -" when no value holds " -".
    const wxString text = GetParamFromTree(root);
    wxString joined;
    for (const wxString& a : options)
        joined += " " + a;
    EXPECT_EQ(joined, text);

    const wxString target = GetProfileTargetType(c.profile.name);
    const wxString out = *s_dir / wxString::Format("%s_%d.%s", c.profile.path.AfterLast('/').BeforeLast('.'),
                                                   static_cast<int>(c.variant), target);
    // The conversion's own command line: fixed options around the profile's.
    std::vector<wxString> args{"-y", "-i", s_clip};
    args.insert(args.end(), options.begin(), options.end());
    for (const char* fixed : {"-qmin", "1", "-qmax", "51", "-level", "13"})
        args.push_back(fixed);
    args.push_back(out);
    const ProgramRun run = RunEncoder(args);
    ASSERT_NE(run.output.find("global headers:"), std::string::npos) << text << "\n" << run.output;

    const ProgramRun probe = RunEncoder({"-i", out});
    EXPECT_NE(probe.output.find("Duration:"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("Audio:"), std::string::npos) << probe.output;

    const MediaFacts facts = InspectMedia(out.ToStdString());
    ASSERT_TRUE(facts.ok) << facts.error;
    const CMpegStructs* vcodec = FindNode(root, "vcodec");
    EXPECT_EQ(facts.hasVideo, vcodec != nullptr);
    if (vcodec) {
        EXPECT_NE(probe.output.find("Video:"), std::string::npos) << probe.output;
        EXPECT_EQ(facts.videoCodec, DecodedCodec(GetValuePart(GetSelectedValue(vcodec))));
        const wxString size = GetValuePart(GetSelectedValue(FindNode(root, "s")));
        const wxString expected = size.empty() ? wxString("160x120") : size;
        EXPECT_EQ(wxString::Format("%dx%d", facts.width, facts.height), expected);
    }
    ASSERT_TRUE(facts.hasAudio);
    EXPECT_EQ(facts.audioCodec, DecodedCodec(GetValuePart(GetSelectedValue(FindNode(root, "acodec")))));
    EXPECT_EQ(wxString::Format("%d", facts.sampleRate), GetValuePart(GetSelectedValue(FindNode(root, "ar"))));
    EXPECT_EQ(wxString::Format("%d", facts.channels), GetValuePart(GetSelectedValue(FindNode(root, "ac"))));
}

INSTANTIATE_TEST_SUITE_P(InstalledProfiles, ProfileEncodeTest, testing::ValuesIn(AllCases()), CaseName);

} // namespace
