// The settings file, the language table and the start-up rules.
#include "codepage.h"
#include "ini.h"
#include "paths.h"
#include "settings.h"
#include "startup.h"
#include "test_support.h"

#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    TempDir dir;
    ScopedAppFolder app{dir.Path()};
    wxString ini = dir / "ZarvoSoft.ini";

    void WriteSettings(const std::string& system) { WriteBytes(ini, "[SYSTEM]\n" + system); }
    void WriteLanguage(const wxString& name, const std::string& lang) {
        if (!IsFolder(dir / "Lang")) MakeFolder(dir / "Lang");
        WriteBytes(dir / "Lang/" + name, "[LANG]\n" + lang);
    }
    wxString Read(const wxString& key) { return GetPrivateProfileString("SYSTEM", key, "<none>", 250, ini); }
};

TEST_F(SettingsTest, LoadReadsEveryKey) {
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

// A blank at the end of a folder's name is part of it: the folder comes back whole at the next
// start, while a value in a file of before (written bare) reads as it always did.
TEST_F(SettingsTest, ASavedFolderComesBackWholeAndOlderValuesReadAsBefore) {
    const wxString folders[] = {"/videos/trip ", " /videos/lead", "/videos/tab\t", "/videos/ ",
                                "\"/quoted\"", "/a \"b\"", "/plain", ""};
    for (const wxString& folder : folders) {
        CSystemSettings s;
        s.Load();
        EXPECT_TRUE(s.SetSavedPath(folder));
        CSystemSettings next;
        next.Load();
        EXPECT_EQ(next.GetSavedPath(), folder) << "[" << folder << "]";
    }
    // A folder that needs no quotes is written as it always was.
    EXPECT_NE(ReadBytes(ini).find("SavedPath=\n"), std::string::npos);
    CSystemSettings plain;
    plain.Load();
    plain.SetSavedPath("/home/u/Videos");
    EXPECT_NE(ReadBytes(ini).find("SavedPath=/home/u/Videos\n"), std::string::npos);

    const struct {
        const char* line;
        const char* read;
    } older[] = {{"SavedPath=/home/u/Videos", "/home/u/Videos"},
                 {"SavedPath=  /home/u/Videos  ", "/home/u/Videos"},
                 {"SavedPath=/home/u/My Videos", "/home/u/My Videos"},
                 {"SavedPath=/home/\"u\"", "/home/\"u\""}};
    for (const auto& c : older) {
        WriteSettings(std::string(c.line) + "\n");
        CSystemSettings s;
        s.Load();
        EXPECT_EQ(s.GetSavedPath(), c.read) << c.line;
    }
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
    EXPECT_FALSE(s.SetProcessLevel(5));
    EXPECT_FALSE(s.SetProcessLevel(-1));
    EXPECT_EQ(s.GetProcessLevel(), 2);
    EXPECT_EQ(Read("PROCSEE_LEVEL"), "2");
    EXPECT_TRUE(s.SetProcessLevel(4));
    EXPECT_EQ(Read("PROCSEE_LEVEL"), "4");

    s.SetHidePreview(9);
    EXPECT_EQ(s.GetHidePreview(), 9);
    EXPECT_EQ(Read("HIDEPREW"), "1");
    s.SetIniMode(1);
    EXPECT_EQ(Read("INIMODE"), "1");

    EXPECT_TRUE(s.SetSavedPath("/out dir"));
    EXPECT_EQ(Read("SavedPath"), "/out dir");
}

TEST_F(SettingsTest, SavedPathIsReadOnceAndOldAssociationEveryTime) {
    WriteSettings("SavedPath=" + std::string(260, 'p') + "\nOLDASSOCIATIONREG= .avi \n");
    CSystemSettings s;
    s.Load();
    EXPECT_EQ(s.GetSavedPath().length(), 260u);
    EXPECT_EQ(s.GetOldAssociation(), ".avi");
    WriteSettings("SavedPath=/other\nOLDASSOCIATIONREG=.mkv\n");
    EXPECT_EQ(s.GetOldAssociation(), ".mkv");
    EXPECT_EQ(s.GetSavedPath().length(), 260u);
}

// The output folder comes back at the next start exactly as it was stored, however long; the
// other texts of the file keep their 249 characters.
TEST_F(SettingsTest, ASavedFolderOfAnyLengthComesBackWholeAtTheNextStart) {
    for (size_t length : {249u, 250u, 251u, 600u, 999u}) {
        wxString folder = "/videos";
        while (folder.length() < length)
            folder += folder.length() % 40 == 0 ? wxString("/") : wxString("d");
        ASSERT_EQ(folder.length(), length);
        {
            CSystemSettings first;
            first.Load();
            ASSERT_TRUE(first.SetSavedPath(folder));
        }
        CSystemSettings next;
        next.Load();
        EXPECT_EQ(next.GetSavedPath(), folder) << length;
    }
    WriteSettings("SavedPath=/v\nRUNMODE=" + std::string(260, 'r') +
                  "\nOLDASSOCIATIONREG=" + std::string(260, 'o') + "\n");
    CSystemSettings s;
    s.Load();
    EXPECT_EQ(s.m_strRunMode.length(), 249u);
    EXPECT_EQ(s.GetOldAssociation().length(), 249u);
}

TEST_F(SettingsTest, AnUnwritableFolderIsNoError) {
    ScopedAppFolder elsewhere(dir / "missing/");
    CSystemSettings s;
    s.Load();
    EXPECT_FALSE(s.SetSavedPath("/x"));
    EXPECT_EQ(s.GetSavedPath(), "/x");
    s.SetLanguage(0);
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "");
}

// Runs `fn` in a child process as a user other than the file's owner when the tests run as root
// (root reads any file); its result is the child's. Otherwise runs it here.
bool RunAsAnotherUser(const std::function<bool()>& fn) {
    if (::geteuid() != 0) return fn();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && fn();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SettingsTest, AFileThatCannotBeReadOrWrittenIsLeftAloneAndReportedOnce) {
    const std::string settings = "[SYSTEM]\nSavedPath=/home/u/out\nLANGENG=English.ini\nINIMODE=0\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool readable;        // the values are read
        bool asAnotherUser;   // root reads any file: the case runs as another user
    } cases[] = {
        {"no read permission", [&] { WriteBytes(ini, settings); ::chmod(ToUtf8(ini).c_str(), 0200); }, false, true},
        {"read-only", [&] { WriteBytes(ini, settings); ::chmod(ToUtf8(ini).c_str(), 0444); }, true, false},
        // A FIFO held the window back for good; a link to /dev/zero took all memory.
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(ToUtf8(ini).c_str(), 0644), 0); }, false, false},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", ToUtf8(ini).c_str()), 0); }, false, false},
    };
    ::chmod(ToUtf8(dir.Path()).c_str(), 0777);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const unsigned before = TypeAndMode(ini);
        const std::string bytes = S_ISREG(before) ? ReadBytes(ini) : std::string();
        ScopedMessageBoxAnswerer answers;
        auto run = [&] {
            CSystemSettings s;
            s.Load();
            SelectStartupLanguage(&s);
            s.SetIniMode(1);
            s.SetHidePreview(1);
            // Said once, whatever the number of writes.
            return s.GetSavedPath() == (c.readable ? "/home/u/out" : "") && answers.Texts().size() == 1 &&
                   answers.Texts()[0].Contains("ZarvoSoft.ini");
        };
        EXPECT_TRUE(c.asAnotherUser ? RunAsAnotherUser(run) : run());
        EXPECT_EQ(TypeAndMode(ini), before);
        ::chmod(ToUtf8(ini).c_str(), 0644);
        if (S_ISREG(before)) {
            EXPECT_EQ(ReadBytes(ini), bytes);
        }
        ::unlink(ToUtf8(ini).c_str());
    }
}

TEST_F(SettingsTest, AFolderWithALineEndInItsNameIsNotStoredAsAnotherFolder) {
    WriteSettings("SavedPath=/home/u/out\n");
    ScopedMessageBoxAnswerer answers;
    CSystemSettings s;
    s.Load();
    const wxString folder = "/home/u/two\nlines";
    EXPECT_FALSE(s.SetSavedPath(folder));
    // This run goes on with the folder as chosen; the next start finds the last one stored.
    EXPECT_EQ(s.GetSavedPath(), folder);
    CSystemSettings next;
    next.Load();
    EXPECT_EQ(next.GetSavedPath(), "/home/u/out");
    EXPECT_TRUE(answers.Texts().empty());
}

TEST_F(SettingsTest, LinesAWriteDoesNotTouchKeepTheirBytes) {
    // Latin-1 bytes from another editor, a UTF-8 text and a last line without its line end.
    const std::string kept = "; Vid\xE9os\n[SYSTEM]\nSavedPath=/home/u/Vid\xE9os\nLANGCHI=\xE4\xB8\xAD.ini\n";
    WriteBytes(ini, kept + "INIMODE=0\nHIDEPREW=1");
    CSystemSettings s;
    s.Load();
    s.SetIniMode(1);
    EXPECT_EQ(ReadBytes(ini), kept + "INIMODE=1\nHIDEPREW=1\n");
    s.SetProcessLevel(2);
    EXPECT_EQ(ReadBytes(ini), kept + "INIMODE=1\nHIDEPREW=1\nPROCSEE_LEVEL=2\n");
}

TEST_F(SettingsTest, EveryFileOfALongApplicationFolderIsFoundInIt) {
    // Deeper than 255 characters: the settings, the language files and the program's other files
    // all come from the one folder.
    wxString deep = dir.Path();
    while (deep.length() <= 300) {
        deep += wxString('d', 60) + "/";
        ASSERT_TRUE(MakeFolder(deep));
    }
    ScopedAppFolder longFolder(deep);
    WriteBytes(deep + "ZarvoSoft.ini", "[SYSTEM]\nDefauitLan=en.ini\nINIMODE=1\n");
    ASSERT_TRUE(MakeFolder(deep + "Lang"));
    WriteBytes(deep + "Lang/en.ini", "[LANG]\n@1=Long\n");
    CSystemSettings s;
    s.Load();
    EXPECT_EQ(s.m_strExeDir, deep);
    EXPECT_EQ(s.m_strIniPath, deep + "ZarvoSoft.ini");
    EXPECT_EQ(s.GetIniMode(), 1);
    EXPECT_EQ(s.m_LangTable.Lookup("@1"), "Long");
    EXPECT_EQ(GetExecutableFolder(), deep);
    EXPECT_EQ(ApplicationFolderProblem(), "");
}

TEST_F(SettingsTest, AnApplicationFolderThatCannotBeUsedIsSaidAtStart) {
    for (const wxString& folder : {wxString("relative/"), dir / "gone/"}) {
        ScopedAppFolder elsewhere(folder);
        EXPECT_FALSE(ApplicationFolderProblem().empty()) << folder;
    }
}

TEST_F(SettingsTest, SetLanguageSwitchesTheTableAndWritesTheName) {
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

    wxString longPath = "/" + wxString('x', 235) + ".avi";
    ParseCommandLineText(BuildCommandLine({"/v/a.avi", longPath, "/v/b.avi"}), &files);
    // The path that would cross the limit is left out rather than cut.
    EXPECT_EQ(files, (std::vector<wxString>{"/v/a.avi", longPath}));
    ParseCommandLineText(BuildCommandLine({"/" + wxString('y', 300)}), &files);
    EXPECT_TRUE(files.empty());
}

TEST(CommandLineTest, AnArgumentHoldingADoubleQuoteIsSkippedWhole) {
    std::vector<wxString> files;
    ParseCommandLineText(BuildCommandLine({"/v/a.avi", "/videos/x\"b.mp4", "/v/c.avi"}), &files);
    EXPECT_EQ(files, (std::vector<wxString>{"/v/a.avi", "/v/c.avi"}));
}

TEST(CommandLineTest, ArgumentsAreUtf8WhateverTheLocale) {
    const char* saved = std::setlocale(LC_ALL, nullptr);
    const std::string restore = saved ? saved : "C";
    std::setlocale(LC_ALL, "C");
    std::string program = "/opt/\xFF" "corvane", ete = "/v/\xC3\xA9t\xC3\xA9.avi", latin = "/v/Vid\xE9os.avi";
    char* argv[] = {program.data(), ete.data(), latin.data(), nullptr};
    std::vector<wxString> args, unreadable;
    DecodeProgramArguments(3, argv, &args, &unreadable);
    std::setlocale(LC_ALL, restore.c_str());
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1], wxString::FromUTF8("/v/été.avi"));
    // The program's own name is kept even when it is not UTF-8; a file name is reported instead.
    EXPECT_EQ(unreadable, (std::vector<wxString>{"/v/Vid\\xE9os.avi"}));
}

TEST(ReadableFileNameTest, BadBytesStandApartFromTheTextOfAName) {
    const struct {
        std::string bytes;
        const char* shown; // UTF-8
    } cases[] = {
        {"/v/Vid\xE9os.avi", "/v/Vid\\xE9os.avi"},
        // A name that holds U+FFFD, or the text "\xE9", is not taken for one with a bad byte.
        {"/v/\xEF\xBF\xBD.avi", "/v/\xEF\xBF\xBD.avi"},
        {"/v/a\\xE9.avi", "/v/a\\\\xE9.avi"},
        // Control characters would break the list's lines; a cut or overlong sequence is bytes.
        {"/v/a\nb\x7F\xC2\x85.avi", "/v/a\\x0Ab\\x7F\\xC2\\x85.avi"},
        {"/v/\xE6\x96.avi \xC0\xAF", "/v/\\xE6\\x96.avi \\xC0\\xAF"},
        {"/v/\xE6\x96\x87.avi", "/v/\xE6\x96\x87.avi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadableFileName(c.bytes), wxString::FromUTF8(c.shown)) << c.shown;
    // A long name keeps its start and its end; an escape is never cut in two.
    const std::string longName = "/v/" + std::string(100, 'a') + "\xFF\xFF.avi";
    EXPECT_EQ(ReadableFileName(longName, 10), wxString::FromUTF8("/v/aa\u2026\\xFF.avi"));
    EXPECT_EQ(ReadableFileName("/v/\xFF", 7), "/v/\\xFF");
}

TEST_F(SettingsTest, UnreadableNamesAreNamedInTheLanguageWithTheFirstFewAndACount) {
    WriteSettings("DefauitLan=en.ini\nINIMODE=1\n");
    WriteLanguage("en.ini", "@331=Not added:\n@333=How to read them.\n@334=And %s more.\n");
    g_SystemSettings.Load();
    std::vector<wxString> names;
    for (size_t i = 0; i < kUnreadableNamesShown; ++i)
        names.push_back(wxString::Format("/v/%zu\\xFF.avi", i));
    wxString expected = "Not added:\nHow to read them.\n";
    for (const wxString& name : names) expected += "\n" + name;
    EXPECT_EQ(UnreadableNamesMessage(names), expected);

    // Past the first few, the rest are counted.
    std::vector<wxString> many = names;
    for (int i = 0; i < 92; ++i) many.push_back("/v/more\\xFF.avi");
    EXPECT_EQ(UnreadableNamesMessage(many), expected + "\n\nAnd 92 more.");
    EXPECT_EQ(UnreadableNamesMessage({}), "");
}

TEST(ProductStringsTest, Values) {
    InitProductStrings();
    EXPECT_EQ(g_strProductTitle, "Zarvo Clipshift");
    EXPECT_EQ(g_strProductId, "z-clipshift");
    ASSERT_NE(g_pszOpenFilter, nullptr);
    EXPECT_EQ(wxString(g_pszOpenFilter[0]), "Supported Files");
    int texts = 0;
    while (*g_pszOpenFilter[texts]) ++texts;
    EXPECT_EQ(texts, 34);
}

} // namespace
