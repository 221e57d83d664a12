// The profile list file, the current profile and a worker's snapshot of it.
#include "encoder_options.h"
#include "profile_list.h"
#include "startup.h"
#include "test_support.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each test runs with a fresh temporary folder as the application folder. The profile globals are
// emptied both before and after it, so no test sees another's profiles or current selection.
class ProfileListTest : public testing::Test {
  protected:
    TempDir dir;
    wxString list = dir / "profile.ini";
    // This is set when the fixture is built, before SetUp repoints g_strAppDir. So it holds the
    // folder in use outside the test, and TearDown can put it back.
    wxString savedAppDir = g_strAppDir;

    void SetUp() override {
        // Relative profile paths resolve against this folder, which is why the tests expect
        // dir.Path() plus the file name.
        g_strAppDir = dir.Path();
        Reset();
    }
    void TearDown() override {
        g_strAppDir = savedAppDir;
        Reset();
    }
    // All four steps run while LockCurrentProfile's lock is held, so the tree, its root pointer,
    // the name-to-file map and the global setting are emptied together.
    static void Reset() {
        auto lock = LockCurrentProfile();
        g_ParamTreeHolder.Release();
        // Once a profile is selected, g_pParamRoot points at the holder's root, so it is cleared
        // along with the tree rather than left pointing at it.
        g_pParamRoot = nullptr;
        g_ProfileFiles.clear();
        ClearGlobalSetting();
    }
    // A parameter file with a codec, an aspect cell and a target type.
    void WriteProfile(const wxString& name, const std::string& codec, int aspect, const std::string& target) {
        // Both cells hang under TOP and are enabled cells with one value. The codec cell yields
        // the option " -vcodec <codec>". On selection, the number before the bar in the aspect
        // cell becomes m_nAspectMode, e.g. 3 from "3|Mode".
        WriteBytes(dir / name,
                   "[allset]\nnumbersofnodes=2\nTargetType=" + target +
                       "\n[node0]\nstrCelltName=vcodec\nstrFatherName=TOP\nEnable=TRUE\nnValueType=1\n"
                       "nStrArraySize=1\nsValues[0]=" +
                       codec + "|" + codec +
                       "\nsDefault=0\n"
                       "[node1]\nstrCelltName=aspect\nstrFatherName=TOP\nEnable=TRUE\nnValueType=1\n"
                       "nStrArraySize=1\nsValues[0]=" +
                       std::to_string(aspect) + "|Mode\nsDefault=0\n");
    }
};

std::vector<wxString> Names(const std::vector<ProfileListEntry>& entries) {
    std::vector<wxString> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    return names;
}

// Entries come out in section-number order although profile2 is written first. The map keeps each
// Path as written, and Default=2 comes back through the out-parameter.
TEST_F(ProfileListTest, ListsProfilesInFileOrder) {
    WriteBytes(list, "[AllCount]\nAllSetNumbers=3\n[AllSetProfile]\nDefault=2\n"
                     "[profile2]\nSetName=Two\nPath=two.ini\n[profile1]\nSetName=One\nPath=one.ini\n"
                     "[profile3]\nSetName=Three\nPath=  three.ini\n");
    int def = -1;
    auto entries = ReadProfileList(list, &def);
    EXPECT_EQ(Names(entries), (std::vector<wxString>{"One", "Two", "Three"}));
    EXPECT_EQ(def, 2);
    EXPECT_EQ(g_ProfileFiles.size(), 3u);
    EXPECT_EQ(g_ProfileFiles["Two"], "two.ini");
    // The ini layer drops blanks around a value, so a path cannot begin with one.
    EXPECT_EQ(GetProfileFile("Three"), dir.Path() + "three.ini");
}

// AllSetNumbers=4 with only two sections yields four entries, the last two empty. With no
// AllSetProfile section the default reads as 0.
TEST_F(ProfileListTest, MissingSectionsAndDuplicates) {
    WriteBytes(list, "[AllCount]\nAllSetNumbers=4\n[profile1]\nSetName=A\nPath=a1.ini\n"
                     "[profile2]\nSetName=A\nPath=a2.ini\n");
    int def = -1;
    auto entries = ReadProfileList(list, &def);
    EXPECT_EQ(Names(entries), (std::vector<wxString>{"A", "A", "", ""}));
    EXPECT_EQ(def, 0);
    EXPECT_EQ(g_ProfileFiles["A"], "a2.ini"); // the later section wins
    EXPECT_EQ(g_ProfileFiles.count("a"), 0u); // names match with regard to case
}

// Without a list file ten empty entries come back, and a null default pointer is accepted.
TEST_F(ProfileListTest, MissingListReadsAsTenEmptyEntries) {
    auto entries = ReadProfileList(dir / "nothing.ini", nullptr);
    ASSERT_EQ(entries.size(), 10u);
    for (const auto& e : entries) {
        EXPECT_EQ(e.name, "");
        EXPECT_EQ(e.path, "");
    }
}

// A count of two billion is cut to kMaxProfileEntries entries rather than taken as written.
TEST_F(ProfileListTest, ADamagedCountIsCapped) {
    WriteBytes(list, "[AllCount]\nAllSetNumbers=2000000000\n[profile1]\nSetName=A\nPath=a.ini\n");
    auto entries = ReadProfileList(list, nullptr);
    ASSERT_EQ(entries.size(), static_cast<size_t>(kMaxProfileEntries));
    EXPECT_EQ(entries[0].name, "A");
}

// Reading the list adds to g_ProfileFiles without clearing it, and two reads store A once, so the
// size of 2 is Kept plus A.
TEST_F(ProfileListTest, ReadingAgainKeepsOtherEntries) {
    g_ProfileFiles["Kept"] = "kept.ini";
    WriteBytes(list, "[AllCount]\nAllSetNumbers=1\n[profile1]\nSetName=A\nPath=a.ini\n");
    ReadProfileList(list, nullptr);
    ReadProfileList(list, nullptr);
    EXPECT_EQ(g_ProfileFiles.size(), 2u);
    EXPECT_EQ(g_ProfileFiles["Kept"], "kept.ini");
}

// Blanks around TargetType are dropped, an empty one stays empty, and an unknown name gives an
// empty type.
TEST_F(ProfileListTest, TargetType) {
    WriteProfile("p.ini", "mpeg4", 3, "  mp4  ");
    WriteProfile("q.ini", "mpeg4", 3, "");
    g_ProfileFiles["P"] = "p.ini";
    g_ProfileFiles["Q"] = "q.ini";
    EXPECT_EQ(GetProfileTargetType("P"), "mp4");
    EXPECT_EQ(GetProfileTargetType("Q"), "");
    EXPECT_EQ(GetProfileTargetType("Unknown"), "");
    EXPECT_EQ(g_ProfileFiles.count("Unknown"), 1u); // a lookup enters the name with an empty path
    EXPECT_EQ(GetProfileFile("Unknown"), dir.Path());
}

// The output folder is set before selecting, to show that switching profiles keeps it.
// ClearGlobalSetting at the end empties it and sets the aspect mode to 0, not the -1 an unknown
// profile leaves.
TEST_F(ProfileListTest, SelectingAProfileSetsTheCurrentState) {
    WriteProfile("p.ini", "mpeg4", 3, "mp4");
    WriteProfile("q.ini", "libx264", 5, "mkv");
    g_ProfileFiles["P"] = "p.ini";
    g_ProfileFiles["Q"] = "q.ini";
    g_GlobalSetting.m_szOutDir = "/out";

    SelectCurrentProfile("P");
    ASSERT_NE(g_pParamRoot, nullptr);
    EXPECT_EQ(g_pParamRoot, g_ParamTreeHolder.GetRoot());
    EXPECT_EQ(g_GlobalSetting.m_szProfileName, "P");
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, dir.Path() + "p.ini");
    EXPECT_EQ(g_GlobalSetting.m_nAspectMode, 3);
    EXPECT_TRUE(g_GlobalSetting.m_szProfileDesc.StartsWith("Video:mpeg4,"));
    EXPECT_EQ(GetParamFromTree(g_pParamRoot), " -vcodec mpeg4");

    SelectCurrentProfile("Q");
    EXPECT_EQ(g_GlobalSetting.m_szProfileName, "Q");
    EXPECT_EQ(g_GlobalSetting.m_nAspectMode, 5);
    EXPECT_EQ(GetParamFromTree(g_pParamRoot), " -vcodec libx264");
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, "/out"); // kept

    // An unknown name: the application folder itself, the root alone, no aspect.
    SelectCurrentProfile("Nope");
    EXPECT_EQ(g_GlobalSetting.m_szProfilePath, dir.Path());
    EXPECT_EQ(g_pParamRoot->nChildCount, 0);
    EXPECT_EQ(g_GlobalSetting.m_nAspectMode, -1);

    ClearGlobalSetting();
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, "");
    EXPECT_EQ(g_GlobalSetting.m_nAspectMode, 0);
}

// Before any selection the snapshot has no tree. Afterwards it holds a tree of its own, so
// selecting Q later leaves its options at mpeg4.
TEST_F(ProfileListTest, SnapshotIsTheWorkersOwnCopy) {
    WriteProfile("p.ini", "mpeg4", 3, "mp4");
    WriteProfile("q.ini", "libx264", 5, "mkv");
    g_ProfileFiles["P"] = "p.ini";
    g_ProfileFiles["Q"] = "q.ini";
    EXPECT_EQ(SnapshotCurrentProfile().root, nullptr);
    SelectCurrentProfile("P");
    CurrentProfileSnapshot snap = SnapshotCurrentProfile();
    ASSERT_NE(snap.root, nullptr);
    EXPECT_NE(snap.root.get(), g_pParamRoot);
    EXPECT_EQ(snap.aspectMode, 3);
    EXPECT_EQ(snap.profileName, "P");
    SelectCurrentProfile("Q");
    EXPECT_EQ(GetParamFromTree(snap.root.get()), " -vcodec mpeg4");
}

// The worker checks that each snapshot's options and aspect mode come from one profile, P (mpeg4,
// 3) or Q (libx264, 5), and that its name still finds a target type. Meanwhile the main thread
// switches profiles 200 times, Q first, and rereads a missing list.
TEST_F(ProfileListTest, ProfileChangesWhileAWorkerReads) {
    WriteProfile("p.ini", "mpeg4", 3, "mp4");
    WriteProfile("q.ini", "libx264", 5, "mkv");
    g_ProfileFiles["P"] = "p.ini";
    g_ProfileFiles["Q"] = "q.ini";
    SelectCurrentProfile("P");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        while (!stop) {
            CurrentProfileSnapshot snap = SnapshotCurrentProfile();
            const wxString options = GetParamFromTree(snap.root.get());
            const bool consistent = (options == " -vcodec mpeg4" && snap.aspectMode == 3) ||
                                    (options == " -vcodec libx264" && snap.aspectMode == 5);
            if (!consistent) ++bad;
            if (GetProfileTargetType(snap.profileName).empty()) ++bad;
        }
    });
    for (int i = 0; i < 200; ++i) {
        SelectCurrentProfile(i % 2 ? "P" : "Q");
        ReadProfileList(dir / "none.ini", nullptr); // the list may be read again meanwhile
    }
    stop = true;
    worker.join();
    EXPECT_EQ(bad, 0);
}

} // namespace
