// Text, code-page and path utilities.
#include "paths.h"
#include "test_support.h"
#include "utils.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>
#include <wx/datetime.h>
#include <wx/filefn.h>

namespace {

// Each case gives the text, the separator, whether empty pieces are kept, and the pieces expected.
// Blanks at a piece's end are dropped and those at its start kept ("a , b" gives "a" and " b"). A
// trailing empty piece stays even when empties between separators are dropped ("a,"). A separator
// of several characters is removed whole, so " -" takes the dash from "-s 320x240".
TEST(SplitStringTest, Cases) {
    const struct {
        const char* text;
        const char* sep;
        bool keepEmpty;
        std::vector<wxString> expected;
    } cases[] = {
        {"", ",", false, {""}},
        {"a,,b", ",", false, {"a", "b"}},
        {"a,,b", ",", true, {"a", "", "b"}},
        {"a,", ",", false, {"a", ""}},
        {"a , b", ",", false, {"a", " b"}},
        {"x|y  ||z ", "||", false, {"x|y", "z"}},
        {"-vcodec mpeg4 -s 320x240", " -", false, {"-vcodec mpeg4", "s 320x240"}},
    };
    for (const auto& c : cases) {
        // The vector starts non-empty so the case shows that SplitString replaces its content
        // rather than appending, and that the count returned equals the pieces left.
        std::vector<wxString> out{"stale"};
        int n = SplitString(c.text, &out, c.sep, c.keepEmpty);
        EXPECT_EQ(out, c.expected) << c.text;
        EXPECT_EQ(n, static_cast<int>(c.expected.size())) << c.text;
    }
}

// The size is counted in characters including the terminator: "abcd" needs five slots and fails
// with four, while the three characters of the UTF-8 "été" fit in four.
TEST(CodePageTest, ConversionsNeedRoomForTheTerminator) {
    wchar_t wide[4] = {L'x', L'x', L'x', L'x'};
    EXPECT_FALSE(AnsiToWide("", wide, 0));
    EXPECT_TRUE(AnsiToWide("", wide, 1));
    EXPECT_EQ(wide[0], L'\0');
    // A failed conversion writes nothing, so slots past the terminator written by the earlier call
    // still hold 'x'.
    EXPECT_FALSE(AnsiToWide("abcd", wide, 4));
    EXPECT_EQ(wide[1], L'x'); // untouched
    EXPECT_TRUE(AnsiToWide("\xC3\xA9t\xC3\xA9", wide, 4));
    EXPECT_EQ(std::wstring(wide), L"\u00e9t\u00e9");

    char bytes[4] = {'x', 'x', 'x', 'x'};
    // Here the limit is in bytes: the two accented characters take two bytes each, so three
    // characters need six.
    EXPECT_FALSE(WideToOem(L"\u00e9t\u00e9", bytes, 4)); // five bytes and a terminator
    EXPECT_EQ(bytes[0], 'x');
    EXPECT_TRUE(WideToOem(L"abc", bytes, 4));
    EXPECT_STREQ(bytes, "abc");
}

// 3725.5 seconds is 3725 whole seconds, 1 h 2 min 5 s; 59.99 drops its fraction, while the float
// just below one still counts as one whole second.
TEST(SecondsToHMSTest, Cases) {
    const struct {
        float seconds;
        int whole, h, m, s;
    } cases[] = {{3725.5f, 3725, 1, 2, 5},
                 {0.f, 0, 0, 0, 0},
                 {59.99f, 59, 0, 0, 59},
                 {0.99999994f, 1, 0, 0, 1},
                 {86399.f, 86399, 23, 59, 59}};
    for (const auto& c : cases) {
        int whole = -1, h = -1, m = -1, s = -1;
        EXPECT_TRUE(SecondsToHMS(c.seconds, &whole, &h, &m, &s));
        EXPECT_EQ(whole, c.whole) << c.seconds;
        EXPECT_EQ(h, c.h) << c.seconds;
        EXPECT_EQ(m, c.m) << c.seconds;
        EXPECT_EQ(s, c.s) << c.seconds;
    }
}

// A true value comes out as "-1", a double with six decimals, an empty variant as an empty string,
// and a date as weekday, month name, two-digit day and year, joined by commas.
TEST(VariantToStringTest, Kinds) {
    EXPECT_EQ(VariantToString(wxVariant(wxString("text"))), "text");
    EXPECT_EQ(VariantToString(wxVariant(12L)), "12");
    EXPECT_EQ(VariantToString(wxVariant(1.5)), "1.500000");
    EXPECT_EQ(VariantToString(wxVariant(true)), "-1");
    EXPECT_EQ(VariantToString(wxVariant(false)), "0");
    EXPECT_EQ(VariantToString(wxVariant()), "");
    wxDateTime date(4, wxDateTime::Jul, 2021);
    EXPECT_EQ(VariantToString(wxVariant(date)), date.Format("%A,%B,04,2021"));
}

// The extension is whatever follows the last dot anywhere in the path, so a dot in a folder's name
// yields "dir/movie".
TEST(GetFileExtTest, Cases) {
    EXPECT_EQ(GetFileExt("/v/movie.avi"), "avi");
    EXPECT_EQ(GetFileExt("/v/movie."), "");
    EXPECT_EQ(GetFileExt("/v/movie"), "");
    EXPECT_EQ(GetFileExt("/v/.avi"), "avi");
    EXPECT_EQ(GetFileExt("/my.dir/movie"), "dir/movie");
}

// Doubled slashes collapse to one, blanks at a name's end are kept, a trailing slash stays as
// given, and success returns the rebuilt path with no message, also when every folder already
// exists.
TEST(CreateFolderPathTest, CreatesMissingFoldersAndRebuildsThePath) {
    TempDir dir;
    ScopedMessageBoxAnswerer answers;
    wxString base = dir.Path();
    // A blank at a name's end is part of the name: "b " is another folder than "b".
    EXPECT_EQ(CreateFolderPath(base + "a//b /c/"), base + "a/b /c/");
    EXPECT_TRUE(IsFolder(base + "a/b /c"));
    EXPECT_FALSE(PathExists(base + "a/b"));
    EXPECT_EQ(CreateFolderPath(base + "a/ / c "), base + "a/ / c ");
    EXPECT_TRUE(IsFolder(base + "a/ / c "));
    EXPECT_EQ(CreateFolderPath(base + "a/b /c"), base + "a/b /c"); // all there already
    EXPECT_EQ(CreateFolderPath("/"), "/");
    EXPECT_TRUE(answers.Texts().empty());
}

// Failure returns an empty string and shows one message naming the path as passed in, even an
// empty one.
TEST(CreateFolderPathTest, FailureShowsTheCallersPath) {
    TempDir dir;
    ScopedMessageBoxAnswerer answers;
    WriteBytes(dir / "file", "x");
    EXPECT_EQ(CreateFolderPath(dir / "file/sub"), "");
    EXPECT_EQ(CreateFolderPath(""), "");
    ASSERT_EQ(answers.Texts().size(), 2u);
    EXPECT_EQ(answers.Texts()[0], "Create  outPut file path " + (dir / "file/sub") + " Failed!");
    EXPECT_EQ(answers.Texts()[1], "Create  outPut file path  Failed!");
}

TEST(CreateFolderPathTest, RefusesAFileAndARelativePathWithoutWritingAnything) {
    TempDir dir;
    ScopedMessageBoxAnswerer answers;
    WriteBytes(dir / "file", "x");
    const wxString cwd = wxGetCwd();
    // The working folder is moved into the temporary folder so that any relative folder made by
    // mistake would appear where the checks below look; it is restored before them.
    ASSERT_TRUE(wxSetWorkingDirectory(dir.Path()));
    const wxString refused[] = {dir / "file", dir / "file/", "videos/out", "./out", "~/out"};
    for (const wxString& path : refused)
        EXPECT_EQ(CreateFolderPath(path), "") << path;
    wxSetWorkingDirectory(cwd);
    EXPECT_FALSE(PathExists(dir / "videos"));
    EXPECT_FALSE(PathExists(dir / "out"));
    EXPECT_FALSE(PathExists(dir / "~"));
    // Each refused path shows exactly one message.
    ASSERT_EQ(answers.Texts().size(), std::size(refused));
    EXPECT_EQ(answers.Texts()[2], "Create  outPut file path videos/out Failed!");
    // Names beyond ASCII are made like any other.
    const wxString named = dir / wxString::FromUTF8("Vidéos/出力");
    EXPECT_EQ(CreateFolderPath(named), named);
    EXPECT_TRUE(IsFolder(named));
}

// A free name comes back unchanged; a taken one gets "_N" before its last extension, N counting
// from 0 past names already present.
TEST(MakeUniqueFileNameTest, Cases) {
    TempDir dir;
    EXPECT_EQ(MakeUniqueFileName(dir / "a.mp4"), dir / "a.mp4");
    WriteBytes(dir / "a.mp4", "");
    WriteBytes(dir / "a_0.mp4", "");
    EXPECT_EQ(MakeUniqueFileName(dir / "a.mp4"), dir / "a_1.mp4");
    WriteBytes(dir / "a", "");
    EXPECT_EQ(MakeUniqueFileName(dir / "a"), dir / "a_0");
    WriteBytes(dir / "x.tar.gz", "");
    EXPECT_EQ(MakeUniqueFileName(dir / "x.tar.gz"), dir / "x.tar_0.gz");
}

// Eight threads ask for the same taken name at once; each must end with a distinct name, held as
// an empty file at that name.
TEST(TakeUniqueFileNameTest, TakersAtTheSameMomentEachGetANameOfTheirOwn) {
    TempDir dir;
    WriteBytes(dir / "a.mp4", "there before");
    constexpr int kTakers = 8;
    std::vector<wxString> names(kTakers);
    std::vector<CHeldFile> taken(kTakers);
    std::vector<std::thread> takers;
    for (int i = 0; i < kTakers; ++i)
        takers.emplace_back([&, i] { names[i] = TakeUniqueFileName(dir / "a.mp4", &taken[i]); });
    for (std::thread& t : takers)
        t.join();
    std::set<wxString> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kTakers));
    EXPECT_EQ(distinct.count(dir / "a.mp4"), 0u);
    for (int i = 0; i < kTakers; ++i) {
        EXPECT_TRUE(taken[i].Held()) << names[i];
        EXPECT_TRUE(taken[i].IsAt(names[i])) << names[i];
        EXPECT_EQ(FileSizeBytes(names[i]), 0);
    }

    // Where nothing can be created the name comes back untaken.
    CHeldFile none;
    // A missing folder gives back the requested name unchanged with nothing held.
    EXPECT_EQ(TakeUniqueFileName(dir / "no folder/a.mp4", &none), dir / "no folder/a.mp4");
    EXPECT_FALSE(none.Held());
}

TEST(RemoveIfAtTest, AnotherFileInThePlaceStays) {
    TempDir dir;
    CHeldFile mine;
    bool exists = false;
    ASSERT_TRUE(CreateNewFile(dir / "out.mp4", &mine, &exists));
    // Creating over an existing file fails and reports through the flag that the file exists.
    EXPECT_FALSE(CreateNewFile(dir / "out.mp4", &mine, &exists));
    EXPECT_TRUE(exists);
    ASSERT_TRUE(CreateNewFile(dir / "mine.mp4", &mine, &exists));
    WriteBytes(dir / "theirs", "theirs");
    ASSERT_EQ(::rename((dir / "theirs").utf8_str(), (dir / "mine.mp4").utf8_str()), 0);
    // Once another file is renamed into the held name, RemoveIfAt leaves it in place; a default
    // CHeldFile removes nothing either.
    EXPECT_FALSE(mine.RemoveIfAt(dir / "mine.mp4"));
    EXPECT_EQ(ReadBytes(dir / "mine.mp4"), "theirs");
    EXPECT_FALSE(CHeldFile().RemoveIfAt(dir / "mine.mp4"));
    CHeldFile again;
    ASSERT_TRUE(CreateNewFile(dir / "again.mp4", &again, &exists));
    EXPECT_TRUE(again.RemoveIfAt(dir / "again.mp4"));
    EXPECT_FALSE(PathExists(dir / "again.mp4"));
}

} // namespace
