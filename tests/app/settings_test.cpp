// The settings file, the language table and the start-up rules.
#include "ini.h"
#include "paths.h"
#include "settings.h"
#include "startup.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder as the application folder, with the settings file inside
// it, so tests never share files.
class SettingsTest : public testing::Test {
protected:
    TempDir dir;
    ScopedAppFolder app{dir.Path()};
    wxString ini = dir / "ZarvoSoft.ini";

    // The whole file is replaced each time, so a test sees only the keys it writes here.
    void WriteSettings(const std::string& system) { WriteBytes(ini, "[SYSTEM]\n" + system); }
    void WriteLanguage(const wxString& name, const std::string& lang) {
        if (!IsFolder(dir / "Lang")) MakeFolder(dir / "Lang");
        WriteBytes(dir / "Lang/" + name, "[LANG]\n" + lang);
    }
    wxString Read(const wxString& key) { return GetPrivateProfileString("SYSTEM", key, "<none>", 250, ini); }
};

TEST_F(SettingsTest, LoadReadsEveryKey) {
    // The leading blanks before en.ini and the blanks around DEBUG_PRINT_CMD are trimmed on load,
    // and INIMODE=5 reads back as 1.
    WriteSettings("SavedPath=/home/u/Videos\nPROCSEE_LEVEL=7\nDefauitLan=  en.ini\nRUNMODE=  DEBUG_PRINT_CMD  \n"
                  "INIMODE=5\nHIDEPREW=1\n");
    WriteLanguage("en.ini", "@1=  Hello  \n");
    CSystemSettings s;
    EXPECT_TRUE(s.Load());
    EXPECT_EQ(s.m_strExeDir, dir.Path());
    EXPECT_EQ(s.m_strIniPath, ini);
    EXPECT_EQ(s.GetSavedPath(), "/home/u/Videos");
    EXPECT_EQ(s.GetProcessLevel(), 7); // not range-tested when read
    EXPECT_EQ(s.m_strLanguageFile, "en.ini");
    EXPECT_EQ(s.m_strRunMode, "DEBUG_PRINT_CMD");
    EXPECT_EQ(s.GetIniMode(), 1);
    EXPECT_EQ(s.GetHidePreview(), 1);
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "Hello");
    EXPECT_EQ(s.m_LangTable.Lookup("@2"), "");
}

TEST_F(SettingsTest, FlagsCountOnlyOneOrMore) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {{"5", 1}, {"1", 1}, {"0", 0}, {"-1", 0}, {"yes", 0}};
    for (const auto& c : cases) {
        WriteSettings(std::string("INIMODE=") + c.value + "\n");
        CSystemSettings s;
        s.Load();
        EXPECT_EQ(s.GetIniMode(), c.expected) << c.value;
    }
}

// With no settings file, choosing the start-up language creates one holding only an empty
// DefauitLan, and no language table is loaded.
TEST_F(SettingsTest, FirstStartWithoutAFileWritesAnEmptyLanguage) {
    CSystemSettings s;
    s.Load();
    SelectStartupLanguage(&s);
    EXPECT_EQ(ReadBytes(ini), "[SYSTEM]\nDefauitLan=\n");
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "");
}

TEST_F(SettingsTest, SettersWriteAtOnce) {
    WriteSettings("PROCSEE_LEVEL=2\n");
    CSystemSettings s;
    s.Load();
    // 5 and -1 are refused without touching either the value held or the file; 4 is accepted and
    // written at once.
    EXPECT_FALSE(s.SetProcessLevel(5));
    EXPECT_FALSE(s.SetProcessLevel(-1));
    EXPECT_EQ(s.GetProcessLevel(), 2);
    EXPECT_EQ(Read("PROCSEE_LEVEL"), "2");
    EXPECT_TRUE(s.SetProcessLevel(4));
    EXPECT_EQ(Read("PROCSEE_LEVEL"), "4");

    // The object keeps 9 as given, while the file gets 1.
    s.SetHidePreview(9);
    EXPECT_EQ(s.GetHidePreview(), 9);
    EXPECT_EQ(Read("HIDEPREW"), "1");
    s.SetIniMode(1);
    EXPECT_EQ(Read("INIMODE"), "1");

    EXPECT_TRUE(s.SetSavedPath("/out dir"));
    EXPECT_EQ(Read("SavedPath"), "/out dir");
}

TEST_F(SettingsTest, SavedPathIsReadOnceAndOldAssociationEveryTime) {
    // The 260-character path is cut to 249 on load; rewriting the file afterwards changes
    // GetOldAssociation, which reads and trims the file on each call, but not the saved path,
    // which is read only in Load.
    WriteSettings("SavedPath=" + std::string(260, 'p') + "\nOLDASSOCIATIONREG= .avi \n");
    CSystemSettings s;
    s.Load();
    EXPECT_EQ(s.GetSavedPath().length(), 249u);
    EXPECT_EQ(s.GetOldAssociation(), ".avi");
    WriteSettings("SavedPath=/other\nOLDASSOCIATIONREG=.mkv\n");
    EXPECT_EQ(s.GetOldAssociation(), ".mkv");
    EXPECT_EQ(s.GetSavedPath().length(), 249u);
}

TEST_F(SettingsTest, AnUnwritableFolderIsNoError) {
    // With the application folder pointing at a missing folder, setters report failure yet keep
    // the new value, and switching language leaves an empty table.
    ScopedAppFolder elsewhere(dir / "missing/");
    CSystemSettings s;
    s.Load();
    EXPECT_FALSE(s.SetSavedPath("/x"));
    EXPECT_EQ(s.GetSavedPath(), "/x");
    s.SetLanguage(0);
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "");
}

TEST_F(SettingsTest, SetLanguageSwitchesTheTableAndWritesTheName) {
    // LANGENG is index 0 and LANGCHI index 1; index 7 clears the table and writes nothing, while
    // index 3, whose key is absent here, writes an empty name.
    WriteSettings("LANGENG=en.ini\nLANGCHI= zh.ini\nDefauitLan=en.ini\n");
    WriteLanguage("en.ini", "@1=File\n");
    WriteLanguage("zh.ini", "@1=\xE6\x96\x87\xE4\xBB\xB6\n");
    CSystemSettings s;
    s.Load();
    s.SetLanguage(1);
    EXPECT_EQ(Read("DefauitLan"), "zh.ini");
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), wxString::FromUTF8("文件"));
    EXPECT_EQ(s.GetLanguageIndex(), 1);
    EXPECT_EQ(s.m_strLanguageFile, "en.ini"); // only Load sets it

    s.SetLanguage(7);
    EXPECT_EQ(Read("DefauitLan"), "zh.ini"); // nothing written
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "");

    s.SetLanguage(3); // key missing
    EXPECT_EQ(Read("DefauitLan"), "");
}

// The cases show that when two keys name the default file, the higher index (3) wins over 0; an
// empty name gives 6, as does LANSPANISH; no match, or one differing only in case, gives 0.
TEST_F(SettingsTest, GetLanguageIndexMatchRules) {
    const struct {
        const char* settings;
        int expected;
    } cases[] = {
        {"LANGENG=a.ini\nLANBIG5=a.ini\nDefauitLan=a.ini\n", 3},
        {"DefauitLan=\n", 6},
        {"LANGENG=a.ini\nLANGCHI=b.ini\nDefauitLan=c.ini\n", 0},
        {"LANGENG=a.ini\nLANGCHI=b.ini\nDefauitLan=B.ini\n", 0},
        {"LANGENG=a.ini\nLANGCHI=b.ini\nLANSPANISH=s.ini\nDefauitLan=s.ini\n", 6},
    };
    for (const auto& c : cases) {
        WriteSettings(c.settings);
        CSystemSettings s;
        s.Load();
        EXPECT_EQ(s.GetLanguageIndex(), c.expected) << c.settings;
    }
}

// The first run resets the default to LANGENG even though DefauitLan named de.ini; once IniMode is
// 1, a new load keeps the chosen LANGERMAN (index 5).
TEST_F(SettingsTest, StartupLanguageFollowsIniMode) {
    WriteSettings("LANGENG=en.ini\nLANGERMAN=de.ini\nDefauitLan=de.ini\n");
    {
        CSystemSettings s;
        s.Load();
        SelectStartupLanguage(&s);
        EXPECT_EQ(Read("DefauitLan"), "en.ini");
        s.SetLanguage(5);
        s.SetIniMode(1); // the window was closed once
    }
    CSystemSettings s;
    s.Load();
    SelectStartupLanguage(&s);
    EXPECT_EQ(Read("DefauitLan"), "de.ini");
    EXPECT_EQ(s.GetLanguageIndex(), 5);
}

// Each call first empties the vector ("stale" disappears); quoted items are split and trimmed
// inside their quotes, and text after a quoted item splits at blanks, but a line with no quotes
// stays one item.
TEST(CommandLineTest, Cases) {
    const struct {
        const char* line;
        std::vector<wxString> expected;
    } cases[] = {
        {"", {}},
        {"    ", {}},
        {"\"/a b.avi\" \"/c.avi\"", {"/a b.avi", "/c.avi"}},
        {"\"/a.avi\" /b.avi  ", {"/a.avi", "/b.avi"}},
        {"/a.avi /b.avi", {"/a.avi /b.avi"}},
        {"\"  /a.avi  \"", {"/a.avi"}},
    };
    for (const auto& c : cases) {
        std::vector<wxString> files{"stale"};
        ParseCommandLineText(c.line, &files);
        EXPECT_EQ(files, c.expected) << c.line;
    }
}

TEST(CommandLineTest, ArgumentsArePassedWholeWithinTheLimit) {
    std::vector<wxString> files;
    ParseCommandLineText(BuildCommandLine({"/v/a b.avi", "/v/c.avi"}), &files);
    EXPECT_EQ(files, (std::vector<wxString>{"/v/a b.avi", "/v/c.avi"}));

    // 1 + 235 + 4 = 240 characters.
    wxString longPath = "/" + wxString('x', 235) + ".avi";
    ParseCommandLineText(BuildCommandLine({"/v/a.avi", longPath, "/v/b.avi"}), &files);
    // The path that would cross the limit is left out rather than cut.
    EXPECT_EQ(files, (std::vector<wxString>{"/v/a.avi", longPath}));
    // A single path of 302 characters exceeds the limit by itself, so nothing is passed.
    ParseCommandLineText(BuildCommandLine({"/" + wxString('y', 300)}), &files);
    EXPECT_TRUE(files.empty());
}

TEST(ProductStringsTest, Values) {
    InitProductStrings();
    EXPECT_EQ(g_strProductTitle, "Zarvo Clipshift");
    EXPECT_EQ(g_strProductId, "z-clipshift");
    ASSERT_NE(g_pszOpenFilter, nullptr);
    EXPECT_EQ(wxString(g_pszOpenFilter[0]), "Supported Files");
    // Counts the filter texts up to the first empty string, which ends the table.
    int texts = 0;
    while (*g_pszOpenFilter[texts]) ++texts;
    EXPECT_EQ(texts, 34);
}

} // namespace
