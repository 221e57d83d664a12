// The profiles of the installation: every listed parameter file loads into a tree that the
// property lists, the description and the conversion can use, and gives the options it says.
#include "encoder_options.h"
#include "ini.h"
#include "profile_list.h"
#include "startup.h"

#include <gtest/gtest.h>
#include <map>
#include <wx/filefn.h>
#include <set>

namespace {

const wxString kData = CORVANE_SOURCE_DIR "data/";

std::vector<ProfileListEntry> InstalledProfiles() {
    return ReadProfileList(kData + "profile.ini", nullptr);
}

// The English property names of the option keys, as the property lists take them from the
// language file.
std::map<wxString, wxString> EnglishNames() {
    static const std::pair<const char*, const char*> keys[] = {
        {"acodec", "@71"},    {"ab", "@72"},      {"ar", "@73"},   {"ac", "@74"},    {"vb", "@78"},
        {"s", "@79"},         {"vcodec", "@76"},  {"r", "@77"},    {"title", "@64"}, {"author", "@66"},
        {"copyright", "@65"}, {"comment", "@68"}, {"album", "@67"}};
    std::map<wxString, wxString> names;
    for (auto [key, lang] : keys)
        names[key] = GetPrivateProfileString("LANG", lang, "", kIniBufferChars, kData + "Lang/English.ini");
    return names;
}

bool StartsWithDigit(const wxString& s) {
    return !s.empty() && s[0] >= '0' && s[0] <= '9';
}

TEST(InstalledProfiles, TheListNamesDistinctLoadableFiles) {
    int def = -1;
    auto entries = ReadProfileList(kData + "profile.ini", &def);
    ASSERT_GE(entries.size(), 14u);
    EXPECT_GE(def, 0);
    EXPECT_LT(def, static_cast<int>(entries.size()));
    std::set<wxString> files;
    for (const auto& a : entries) {
        SCOPED_TRACE(a.name.ToStdString());
        EXPECT_FALSE(a.name.empty());
        EXPECT_TRUE(files.insert(a.path).second);
        EXPECT_TRUE(wxFileExists(kData + a.path));
        // The Personal Set dialog selects a task's profile by the beginning of its name.
        for (const auto& b : entries) {
            if (&a == &b) continue;
            EXPECT_FALSE(b.name.Lower().StartsWith(a.name.Lower())) << b.name;
        }
        EXPECT_FALSE(
            GetPrivateProfileString("allset", "TargetType", "", kIniBufferChars, kData + a.path).empty());
    }
}

TEST(InstalledProfiles, EveryTreeIsComplete) {
    const auto english = EnglishNames();
    for (const auto& entry : InstalledProfiles()) {
        SCOPED_TRACE(entry.name.ToStdString());
        CParamTree tree;
        tree.Load(kData + entry.path);
        const CMpegStructs* root = tree.GetRoot();
        const int declared = GetPrivateProfileInt("allset", "numbersofnodes", 0, kData + entry.path);
        ASSERT_EQ(root->nChildCount, declared); // every section was attached

        std::vector<wxString> group1;
        for (int i = 0; i < root->nChildCount; ++i) {
            const CMpegStructs* cell = root->pChildren[i];
            SCOPED_TRACE(cell->strCelltName.ToStdString());
            EXPECT_EQ(cell->Enable, 1);
            EXPECT_EQ(cell->nChildCount, 0);
            EXPECT_FALSE(cell->Help.empty());
            const bool shown = (cell->nUserMode & kUserModeShown) != 0;
            if (!shown) {
                EXPECT_TRUE(cell->strShowName.empty()); // a fixed setting no list can reach
            } else if (cell->strCelltName == "aspect") {
                EXPECT_EQ(cell->strShowName, "aspect");
            } else {
                ASSERT_EQ(english.count(cell->strCelltName), 1u);
                EXPECT_EQ(cell->strShowName, english.at(cell->strCelltName));
                EXPECT_FALSE(cell->strShowName.empty());
            }
            if (shown && cell->strLocal.StartsWith("1,")) group1.push_back(cell->strCelltName);
            if (shown) {
                EXPECT_TRUE(cell->strLocal.StartsWith("1,") || cell->strLocal.StartsWith("2,") ||
                            cell->strLocal.StartsWith("3,"));
            }

            if (cell->nValueType == kValueTypeList) {
                ASSERT_GE(cell->nStrArraySize, 1);
                EXPECT_GE(cell->sDefault, 0);
                EXPECT_LT(cell->sDefault, cell->nStrArraySize);
                std::set<wxString> labels;
                for (int v = 0; v < cell->nStrArraySize; ++v) {
                    const wxString entryText = cell->sValues[v];
                    EXPECT_NE(entryText.Find('|'), wxNOT_FOUND) << entryText;
                    EXPECT_TRUE(labels.insert(GetValueLabel(entryText)).second) << entryText;
                    const wxString value = GetValuePart(entryText), label = GetValueLabel(entryText);
                    // A list edits numbers through their labels: the label of a bitrate is its
                    // value in Kb/s, of the other numbers the value itself.
                    if (cell->strCelltName == "vb" || cell->strCelltName == "ab") {
                        EXPECT_EQ(value, label + "k");
                    } else if ((cell->strCelltName == "ar" || cell->strCelltName == "ac" ||
                                cell->strCelltName == "r") &&
                               (cell->nUserMode & kUserModeDisabled) == 0) {
                        EXPECT_EQ(value, label);
                        EXPECT_TRUE(StartsWithDigit(label));
                    }
                }
            } else {
                EXPECT_TRUE(cell->nValueType == kValueTypeText || cell->nValueType == kValueTypeNumber);
            }
        }
        for (const char* key :
             {"acodec", "ab", "ar", "ac", "title", "author", "copyright", "comment", "album", "f"})
            EXPECT_NE(FindNode(root, key), nullptr) << key;

        const CMpegStructs* vcodec = FindNode(root, "vcodec");
        if (!vcodec) {
            EXPECT_EQ(GetAspectMode(root), -1);
            continue;
        }
        // The aspect property is the fifth of the video group: choosing "same to source"
        // disables it by that position.
        EXPECT_EQ(group1, (std::vector<wxString>{"vcodec", "s", "vb", "r", "aspect"}));
        const CMpegStructs* aspect = FindNodeByShowName(const_cast<CMpegStructs*>(root), "aspect");
        ASSERT_NE(aspect, nullptr);
        ASSERT_EQ(aspect->nStrArraySize, 7);
        for (int m = 0; m < 7; ++m)
            EXPECT_EQ(GetValuePart(aspect->sValues[m]), wxString::Format("%d", m + 1));
        EXPECT_GE(GetAspectMode(root), 1);
        EXPECT_LE(GetAspectMode(root), 7);

        const CMpegStructs* size = FindNode(root, "s");
        ASSERT_NE(size, nullptr);
        bool sameToSource = false;
        for (int v = 0; v < size->nStrArraySize; ++v) {
            if (GetValueLabel(size->sValues[v]) == "same to source") {
                sameToSource = true;
                EXPECT_TRUE(GetValuePart(size->sValues[v]).empty());
            } else {
                EXPECT_EQ(GetValuePart(size->sValues[v]), GetValueLabel(size->sValues[v]));
            }
        }
        EXPECT_TRUE(sameToSource);
    }
}

// What each installed profile gives the encoder, and how the task list describes it.
TEST(InstalledProfiles, OptionsAndDescriptions) {
    struct Expected {
        const char* options;
        const char* description;
    };
    const std::map<wxString, Expected> expected = {
#include "installed_profiles_expected.inc"
    };
    auto entries = InstalledProfiles();
    EXPECT_EQ(entries.size(), expected.size());
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name.ToStdString());
        auto it = expected.find(entry.name);
        ASSERT_NE(it, expected.end());
        CParamTree tree;
        tree.Load(kData + entry.path);
        EXPECT_EQ(GetParamFromTree(tree.GetRoot()), it->second.options);
        EXPECT_EQ(GetParamFromFile(kData + entry.path), it->second.options);
        EXPECT_EQ(GetShowParamFromTree(tree.GetRoot()), it->second.description);
    }
}

// Disc frames are shown at 4:3 by the players, whatever their pixels count; other profiles' frames
// have square pixels.
TEST(InstalledProfiles, DiscProfilesNameTheShapeTheirFrameIsShownAt) {
    for (const auto& entry : InstalledProfiles()) {
        SCOPED_TRACE(entry.name.ToStdString());
        CParamTree tree;
        tree.Load(kData + entry.path);
        const bool disc = entry.name.StartsWith("DVD ") || entry.name.StartsWith("VCD ");
        EXPECT_EQ(GetFrameAspect(tree.GetRoot()), disc ? "4:3" : "");
    }
}

} // namespace
