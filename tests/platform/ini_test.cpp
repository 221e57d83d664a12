// The INI layer: lookups, buffer cuts, integers, encodings and writes that keep the rest.
#include "codepage.h"
#include "ini.h"
#include "paths.h"
#include "test_support.h"

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <unistd.h>
#include "textfile.h"
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class IniTest : public testing::Test {
  protected:
    TempDir dir;
    wxString file = dir / "test.ini";
};

TEST_F(IniTest, ReadsValuesWithoutRegardToCaseOfNames) {
    WriteBytes(file, "; a comment\n[System]\nSavedPath = /home/u/out  \nKey=1\n[other]\nkey=2\n");
    EXPECT_EQ(GetPrivateProfileString("SYSTEM", "savedpath", "d", 250, file), "/home/u/out");
    EXPECT_EQ(GetPrivateProfileString("system", "KEY", "d", 250, file), "1");
    EXPECT_EQ(GetPrivateProfileString("OTHER", "key", "d", 250, file), "2");
}

TEST_F(IniTest, MissingFileSectionOrKeyGivesTheDefault) {
    WriteBytes(file, "[a]\nx=1\n");
    EXPECT_EQ(GetPrivateProfileString("a", "y", "def", 250, file), "def");
    EXPECT_EQ(GetPrivateProfileString("b", "x", "def", 250, file), "def");
    EXPECT_EQ(GetPrivateProfileString("a", "x", "def", 250, dir / "none.ini"), "def");
    EXPECT_EQ(GetPrivateProfileInt("a", "y", 10, file), 10);
    EXPECT_EQ(GetPrivateProfileInt("a", "x", 10, dir / "none.ini"), 10);
}

TEST_F(IniTest, TheBufferCutsLongValues) {
    WriteBytes(file, "[a]\nx=" + std::string(300, 'v') + "\n");
    EXPECT_EQ(GetPrivateProfileString("a", "x", "", kIniBufferChars, file).length(), 249u);

    // Letters of two, three and four bytes (two 16-bit units in UTF-16), in a value of a million
    // characters: the cut comes after the white space is dropped, whole letters only.
    std::string letters;
    for (int i = 0; i < 250000; ++i) letters += "\xC3\xA9\xE6\x96\x87\xF0\x9F\x8E\xAC" "a";
    const wxString text = wxString::FromUTF8(letters);
    const wxString cut = text.Left(249);
    WriteBytes(file, "[a]\nx=  " + letters + "   \ny= a  b" + std::string(300, ' ') + "\n");
    EXPECT_EQ(GetPrivateProfileString("a", "x", "", kIniBufferChars, file), cut);
    EXPECT_EQ(GetPrivateProfileString("a", "x", "", kIniWholeValueChars, file), text);
    EXPECT_EQ(GetPrivateProfileString("a", "y", "", 4, file), "a  ");
    WriteBytes(file, "\xFF\xFE" + Utf16Le("[a]\r\nx=  " + text + "  \r\n"));
    EXPECT_EQ(GetPrivateProfileString("a", "x", "", kIniBufferChars, file), cut);
    EXPECT_EQ(GetPrivateProfileString("a", "x", "", kIniWholeValueChars, file), text);
}

TEST_F(IniTest, LinesReadAsTheyAlwaysWere) {
    // The first of two equal keys wins, also across two parts of one section; a key before any
    // section, a comment and a line without "=" are no keys; "[B]x=1" opens section "B"; "[c"
    // opens nothing and is a key of the section it stands in.
    WriteBytes(file,
               "k=top\n[A]\n;k=comment\nno equals\n k = first \n[B]x=1\nk=b\n[ a ]\nk=second\nother=2\n"
               "[c=3\n\r\n[empty]\n");
    const struct {
        const char *section, *key, *expected;
    } cases[] = {{"a", "K", "first"},  {"a", "other", "2"},   {"a", ";k", "<none>"},   {"a", "no equals", "<none>"},
                 {"b", "k", "b"},      {"b", "x", "<none>"},  {"a", "[c", "3"},        {"", "k", "<none>"},
                 {"empty", "k", "<none>"}, {"missing", "k", "<none>"}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "<none>", 250, file), c.expected)
            << c.section << "/" << c.key;
    EXPECT_EQ(GetPrivateProfileSectionNames(file), (std::vector<wxString>{"A", "B", "a", "empty"}));

    // A write goes to the section's first part and keeps every other byte.
    ASSERT_TRUE(WritePrivateProfileString("A", "new", "n", file));
    ASSERT_TRUE(WritePrivateProfileString("a", "other", "3", file));
    EXPECT_EQ(ReadBytes(file), "k=top\n[A]\n;k=comment\nno equals\n k = first \nnew=n\nother=3\n[B]x=1\nk=b\n[ a ]\n"
                               "k=second\nother=2\n[c=3\n\r\n[empty]\n");
}

TEST_F(IniTest, IntegersAreTheLeadingDecimalNumber) {
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"5", 5}, {"-1", -1}, {"12abc", 12}, {"abc", 0}, {"", 0}, {"+7", 7}, {" 42 ", 42}};
    for (const auto& c : cases) {
        WriteBytes(file, std::string("[a]\nn=") + c.text + "\n");
        EXPECT_EQ(GetPrivateProfileInt("a", "n", 99, file), c.expected) << c.text;
    }
}

TEST_F(IniTest, ReadsUtf16AndUtf8WithBom) {
    WriteBytes(file, "\xFF\xFE" + Utf16Le("[LANG]\r\n@1=Hi\r\n"));
    EXPECT_EQ(GetPrivateProfileString("LANG", "@1", "", 250, file), "Hi");

    WriteBytes(file, "\xEF\xBB\xBF[LANG]\n@1=\xE6\x96\x87\xE4\xBB\xB6\n");
    EXPECT_EQ(GetPrivateProfileString("LANG", "@1", "", 250, file), wxString::FromUTF8("文件"));
}

TEST_F(IniTest, GarbageReadsAsMissing) {
    WriteBytes(file, std::string("\x00\x01\xFF\x80garbage\n\xC3", 14));
    EXPECT_EQ(GetPrivateProfileString("a", "b", "d", 250, file), "d");
    EXPECT_EQ(GetPrivateProfileInt("a", "b", 3, file), 3);
}

TEST_F(IniTest, WriteCreatesFileSectionAndKey) {
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "DefauitLan", "", file));
    EXPECT_EQ(ReadBytes(file), "[SYSTEM]\nDefauitLan=\n");
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "INIMODE", "1", file));
    ASSERT_TRUE(WritePrivateProfileString("Other", "a", "b", file));
    EXPECT_EQ(ReadBytes(file), "[SYSTEM]\nDefauitLan=\nINIMODE=1\n\n[Other]\na=b\n");
}

TEST_F(IniTest, WriteReplacesOnlyItsKeyAndKeepsTheRest) {
    WriteBytes(file, "; settings\r\n[system]\r\nsavedpath=/old\r\nKeep=me\r\n\r\n[x]\r\ny=z\r\n");
    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "SavedPath", "/new path", file));
    EXPECT_EQ(ReadBytes(file),
              "; settings\r\n[system]\r\nSavedPath=/new path\r\nKeep=me\r\n\r\n[x]\r\ny=z\r\n");
}

TEST_F(IniTest, WriteKeepsUtf16Encoding) {
    WriteBytes(file, "\xFF\xFE" + Utf16Le("[a]\r\nb=c\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("a", "b", wxString::FromUTF8("é"), file));
    std::string bytes = ReadBytes(file);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(GetPrivateProfileString("a", "b", "", 250, file), wxString::FromUTF8("é"));
}

TEST_F(IniTest, AValueHoldingALineEndIsNotStored) {
    // Stored as it was, it would add a key; with the line end as a blank it would be another
    // value (a folder with a line feed in its name would become another folder).
    ASSERT_TRUE(WritePrivateProfileString("a", "path", "/old", file));
    for (const char* value : {"/x\nINIMODE=1", "/new\nfolder", "/new\rfolder"}) {
        EXPECT_FALSE(WritePrivateProfileString("a", "path", value, file));
        EXPECT_EQ(GetPrivateProfileString("a", "path", "", 250, file), "/old");
        EXPECT_EQ(GetPrivateProfileString("a", "INIMODE", "none", 250, file), "none");
    }
    EXPECT_EQ(ReadBytes(file), "[a]\npath=/old\n");
}

TEST_F(IniTest, UntouchedLinesKeepTheirBytesInEveryEncoding) {
    // A lone surrogate in a UTF-16 file, a Latin-1 byte in a UTF-8 one, and a line end that
    // differs from the file's.
    const std::string wideKept =
        "\xFF\xFE" + Utf16Le("[a]\r\nname=") + std::string("\x00\xD8", 2) + Utf16Le("\r\n");
    WriteBytes(file, wideKept + Utf16Le("b=c\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "d", file));
    EXPECT_EQ(ReadBytes(file), wideKept + Utf16Le("b=d\r\n"));

    const std::string kept = "[a]\r\nx=Vid\xE9os\n";
    WriteBytes(file, kept + "b=c\r\n");
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "d", file));
    ASSERT_TRUE(WritePrivateProfileString("a", "new", "e", file));
    EXPECT_EQ(ReadBytes(file), kept + "b=d\r\nnew=e\r\n");
}

TEST_F(IniTest, AWriteThroughALinkChangesTheFileItNames) {
    // Settings kept in a dotfiles folder: the program's file is a link into it.
    ASSERT_TRUE(MakeFolder(dir / "dotfiles"));
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, std::string>> links; // link, what it points to
        const char* target;                                     // the file that must change
        bool targetExists;
    } cases[] = {
        {"relative link", {{"rel.ini", "dotfiles/rel.ini"}}, "dotfiles/rel.ini", true},
        {"absolute link", {{"abs.ini", std::string(ToUtf8(dir / "dotfiles/abs.ini"))}}, "dotfiles/abs.ini", true},
        {"chain of links",
         {{"chain.ini", "dotfiles/step.ini"}, {"dotfiles/step.ini", "chain-target.ini"}},
         "dotfiles/chain-target.ini",
         true},
        {"link to a file not made yet", {{"new.ini", "dotfiles/new.ini"}}, "dotfiles/new.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.targetExists) WriteBytes(dir / c.target, "[SYSTEM]\nKeep=1\n");
        for (const auto& [link, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), ToUtf8(dir / link).c_str()), 0);
        const wxString settings = dir / c.links.front().first;
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "SavedPath", "/out", settings));
        for (const auto& link : c.links)
            EXPECT_TRUE(IsSymbolicLink(dir / link.first)) << link.first;
        EXPECT_EQ(ReadBytes(dir / c.target),
                  c.targetExists ? "[SYSTEM]\nKeep=1\nSavedPath=/out\n" : "[SYSTEM]\nSavedPath=/out\n");
        EXPECT_EQ(GetPrivateProfileString("SYSTEM", "SavedPath", "", 250, settings), "/out");
    }

    // A link that leads back to itself names no file: the write fails and changes nothing.
    ASSERT_EQ(::symlink("loop.ini", ToUtf8(dir / "loop.ini").c_str()), 0);
    EXPECT_FALSE(WritePrivateProfileString("SYSTEM", "SavedPath", "/out", dir / "loop.ini"));
    EXPECT_TRUE(IsSymbolicLink(dir / "loop.ini"));
}

TEST_F(IniTest, AWriteKeepsTheModeOfAFileAndANewFileFollowsTheUmask) {
    for (mode_t mode : {0600, 0640, 0664}) {
        const wxString kept = dir / wxString::Format("kept%o.ini", mode);
        WriteBytes(kept, "[a]\nb=c\n");
        ASSERT_EQ(::chmod(ToUtf8(kept).c_str(), mode), 0);
        ASSERT_TRUE(WritePrivateProfileString("a", "b", "d", kept));
        EXPECT_EQ(FileMode(kept), unsigned(mode)) << std::oct << mode;
    }
    for (mode_t mask : {022, 077, 002, 0}) {
        ScopedUmask umask(mask);
        const wxString created = dir / wxString::Format("new%o.ini", mask);
        ASSERT_TRUE(WritePrivateProfileString("a", "b", "c", created));
        EXPECT_EQ(FileMode(created), unsigned(0666 & ~mask)) << "umask " << std::oct << mask;
    }
}

TEST_F(IniTest, AFailedWriteReportsFailure) {
    EXPECT_FALSE(WritePrivateProfileString("a", "b", "c", dir / "missing/folder/x.ini"));
}

TEST_F(IniTest, WhatIsNoRegularFileOfASaneSizeReadsAsMissingAndIsLeftAsItIs) {
    // Each is made at `file`; none may hold up a read or a write, and none is replaced.
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<bool()> stillThere;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(ToUtf8(file).c_str(), 0600), 0); },
         [&] {
             struct stat st {};
             return ::lstat(ToUtf8(file).c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
         }},
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", ToUtf8(file).c_str()), 0); },
         [&] { return IsSymbolicLink(file) && !IsRegularFile(file); }},
        {"folder", [&] { ASSERT_TRUE(MakeFolder(file)); }, [&] { return IsFolder(file); }},
        {"file beyond the size bound",
         [&] {
             WriteBytes(file, "[a]\nb=c\n");
             ASSERT_EQ(::truncate(ToUtf8(file).c_str(), kMaxTextFileBytes + 1), 0);
         },
         [&] { return FileSizeBytes(file) == kMaxTextFileBytes + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_EQ(GetPrivateProfileString("a", "b", "def", 250, file), "def");
        EXPECT_EQ(GetPrivateProfileInt("a", "b", 7, file), 7);
        EXPECT_TRUE(GetPrivateProfileSectionNames(file).empty());
        EXPECT_FALSE(WritePrivateProfileString("a", "b", "d", file));
        EXPECT_TRUE(c.stillThere());
        EXPECT_EQ(FilesIn(dir.Path()), 1);
        ::unlink(ToUtf8(file).c_str());
        ::rmdir(ToUtf8(file).c_str());
    }
}

TEST_F(IniTest, AReadOnlyFileIsNotRewritten) {
    // Also when root runs the program, who may write any file.
    WriteBytes(file, "[a]\nb=c\n");
    ASSERT_EQ(::chmod(ToUtf8(file).c_str(), 0444), 0);
    EXPECT_FALSE(WritePrivateProfileString("a", "b", "d", file));
    EXPECT_EQ(ReadBytes(file), "[a]\nb=c\n");
    EXPECT_EQ(FileMode(file), 0444u);
}

TEST_F(IniTest, AFileWithASecondHardLinkStaysOneFile) {
    WriteBytes(file, "[a]\nb=c\n");
    const wxString other = dir / "other.ini";
    ASSERT_EQ(::link(ToUtf8(file).c_str(), ToUtf8(other).c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "a much longer value than before", file));
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "d", other));
    struct stat a {}, b {};
    ASSERT_EQ(::stat(ToUtf8(file).c_str(), &a), 0);
    ASSERT_EQ(::stat(ToUtf8(other).c_str(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_EQ(a.st_nlink, 2u);
    EXPECT_EQ(ReadBytes(file), "[a]\nb=d\n");
    EXPECT_EQ(FilesIn(dir.Path()), 2);
}

TEST_F(IniTest, TemporaryFilesAKilledWriteLeftGoAtTheNextWrite) {
    WriteBytes(file, "[a]\nb=c\n");
    const wxString left = file + ".0123456789ab";
    const wxString inUse = file + ".00000000abcd";
    const wxString others[] = {file + ".bak", file + ".0123456789AB", dir / "x.ini.0123456789ab", file + ".0123456789abc"};
    WriteBytes(left, "[a]\nb=half");
    WriteBytes(inUse, "[a]\nb=being");
    for (const wxString& o : others) WriteBytes(o, "user's");
    // Another write that is still going holds its file locked.
    const int held = ::open(ToUtf8(inUse).c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "d", file));
    ::close(held);
    EXPECT_FALSE(PathExists(left));
    EXPECT_TRUE(PathExists(inUse));
    for (const wxString& o : others) EXPECT_EQ(ReadBytes(o), "user's") << o;
    EXPECT_EQ(ReadBytes(file), "[a]\nb=d\n");
}

TEST_F(IniTest, NamesUpToTheLimitOfTheFileSystemCanBeWritten) {
    for (size_t length : {200u, 243u, 248u, 255u}) {
        const wxString name = dir / (wxString('n', length - 4) + ".ini");
        ASSERT_TRUE(WritePrivateProfileString("a", "b", "1", name)) << length;
        ASSERT_TRUE(WritePrivateProfileString("a", "b", "2", name)) << length;
        EXPECT_EQ(ReadBytes(name), "[a]\nb=2\n") << length;
        EXPECT_EQ(FilesIn(dir.Path()), 1) << length;
        RemoveFile(name);
    }
    // A name of multi-byte letters is cut for the temporary name at a letter's start.
    wxString wide = dir.Path();
    for (int i = 0; i < 82; ++i) wide += wxString::FromUTF8("\xE6\x96\x87");
    ASSERT_TRUE(WritePrivateProfileString("a", "b", "1", wide + ".i"));
    EXPECT_EQ(FilesIn(dir.Path()), 1);
}

} // namespace

namespace {

TEST(IniCacheTest, AChangedFileIsReadAnew) {
    TempDir dir;
    wxString file = dir / "p.ini";
    WriteBytes(file, "[a]\nk=1\n");
    // An old file is kept parsed; a change of the same size must still be seen.
    struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
    ::utimensat(AT_FDCWD, ToUtf8(file).c_str(), old, 0);
    EXPECT_EQ(GetPrivateProfileString("a", "k", "", 250, file), "1");
    WriteBytes(file, "[a]\nk=2\n");
    ::utimensat(AT_FDCWD, ToUtf8(file).c_str(), old, 0);
    EXPECT_EQ(GetPrivateProfileString("a", "k", "", 250, file), "2");
    ASSERT_TRUE(WritePrivateProfileString("a", "k", "3", file));
    EXPECT_EQ(GetPrivateProfileInt("a", "k", 0, file), 3);

    // Changes in place right after a read, of the same size, within one tick of the clock: each
    // read sees the file as it is.
    for (char c = '4'; c <= '9'; ++c) {
        WriteBytes(file, std::string("[a]\nk=") + c + "\n");
        EXPECT_EQ(GetPrivateProfileString("a", "k", "", 250, file), wxString(c));
    }
}

} // namespace
