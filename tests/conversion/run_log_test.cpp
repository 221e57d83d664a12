// The run log: when it is written, its bytes, and entries of several threads.
#include "conversion_env.h"
#include "run_log.h"

#include <filesystem>
#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace {

// The log's UTF-16LE text after its byte-order mark (code units as they stand).
std::u16string Utf16Body(const std::string& bytes, size_t skip = 2) {
    std::u16string text;
    // Two bytes make one UTF-16 unit, low byte first. The i + 1 bound drops a trailing odd byte.
    for (size_t i = skip; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return text;
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The text of one entry "HH:MM:SS text\r\n"; nothing when `line` is not one.
std::optional<std::string> EntryText(const std::string& line) {
    // 11 is the shortest entry: "HH:MM:SS " (9 characters) plus "\r\n" (2) around an empty text.
    if (line.size() < 11 || line.compare(line.size() - 2, 2, "\r\n") != 0) return std::nullopt;
    for (size_t i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    if (line[2] != ':' || line[5] != ':' || line[8] != ' ') return std::nullopt;
    // The text runs from index 9 up to the final "\r\n", a length of size − 11.
    std::string text = line.substr(9, line.size() - 11);
    // An inner "\r\n" means two entries were read as one, so the line is rejected.
    if (text.find("\r\n") != std::string::npos) return std::nullopt;
    return text;
}

TEST(RunLog, FirstEntryCreatesTheFileWithItsMarkAndLaterOnesAppend) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    const std::string command = "zarvocore.exe -y -i \"a.avi\"";
    WriteRunLog(command, 0);
    std::string bytes = ReadBytes(env / "run.log");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    std::string first = Narrow(Utf16Body(bytes));
    EXPECT_EQ(EntryText(first), command) << first;
    // The command is 27 characters, giving 2 + 2 × (9 + 27 + 2) = 78 bytes.
    EXPECT_EQ(bytes.size(), 2 + 2 * (9 + command.size() + 2)); // mark, "HH:MM:SS ", the text, "\r\n"

    WriteRunLog("second", 0);
    std::string more = ReadBytes(env / "run.log");
    // The first entry's bytes stay as they were, so the second entry is appended without a second
    // mark.
    EXPECT_EQ(more.substr(0, bytes.size()), bytes);
    std::string added = Narrow(Utf16Body(more, bytes.size()));
    EXPECT_EQ(EntryText(added), "second") << added;
}

TEST(RunLog, WrittenOnlyInTheTwoRunModesOrWhenForcedWithOne) {
    struct Case {
        const char* mode;
        int force;
        bool written;
    } cases[] = {
        {"DEBUG_PRINT_CMD", 0, true},
        {"PRINT_CMD_NO_RUN", 0, true},
        {"debug_print_cmd", 0, false},
        {"", 0, false},
        {"DEBUG_PRINT_CMD ", 0, false},
        {"", 1, true},
        {"", 2, false},
        {"OTHER", -1, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own environment, so no log file is left over from an earlier case.
        ScopedConversionEnv env(c.mode);
        WriteRunLog("entry", c.force);
        // The mode must match exactly, letter case and spaces included. A force of 1 writes even
        // with no mode, while 2 and −1 do not.
        EXPECT_EQ(PathExists(env / "run.log"), c.written) << "mode \"" << c.mode << "\" force " << c.force;
    }
}

TEST(RunLog, RunModeQueries) {
    {
        ScopedConversionEnv env(kRunModePrintCmdNoRun);
        EXPECT_TRUE(IsRunLogMode());
        EXPECT_TRUE(IsPrintOnlyRunMode());
        EXPECT_EQ(GetRunLogPath(), env.Dir() + "run.log");
    }
    {
        ScopedConversionEnv env(kRunModeDebugPrintCmd);
        EXPECT_TRUE(IsRunLogMode());
        EXPECT_FALSE(IsPrintOnlyRunMode());
    }
}

TEST(RunLog, ExistingContentIsKeptAndGetsNoSecondMark) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    // The 12 bytes are the mark plus "old\r\n" in UTF-16LE. The explicit length is needed because
    // the literal holds zero bytes.
    const std::string old("\xFF\xFE"
                          "o\0l\0d\0\r\0\n\0",
                          12);
    WriteBytes(env / "run.log", old);
    WriteRunLog("new", 0);
    std::string bytes = ReadBytes(env / "run.log");
    ASSERT_EQ(bytes.substr(0, old.size()), old);
    // The new entry is read from offset 12, just after the untouched old bytes.
    std::string added = Narrow(Utf16Body(bytes, old.size()));
    EXPECT_EQ(EntryText(added), "new") << added;
}

TEST(RunLog, CharactersOutsideTheBasicPlaneBecomeSurrogatePairs) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    WriteRunLog(wxString::FromUTF8("\xC3\xA9\xF0\x9F\x98\x80"), 0); // é and U+1F600
    std::u16string body = Utf16Body(ReadBytes(env / "run.log"));
    // The count is 9 units for "HH:MM:SS ", 1 for é, 2 for the surrogate pair of U+1F600 and 2 for
    // "\r\n", 14 in all.
    ASSERT_EQ(body.size(), 9u + 3u + 2u);
    EXPECT_EQ(body.substr(9, 3), (std::u16string{0x00E9, 0xD83D, 0xDE00}));
}

TEST(RunLog, UnopenableLogIsPassedOverSilently) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    ScopedMessageBoxAnswerer answerer;
    // The app folder now names a folder that does not exist, so the log cannot be opened. The
    // write is skipped: no folder is made and no message is shown.
    g_strAppDir = env / "missing-folder/";
    WriteRunLog("entry", 0);
    EXPECT_FALSE(PathExists(env / "missing-folder"));
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST(RunLog, FailedWriteShowsTheMessage) {
    // Opening /dev/full succeeds but every write to it fails. Linking run.log to it makes only the
    // write fail, which is the case that shows a message.
    if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    ScopedMessageBoxAnswerer answerer;
    std::filesystem::create_symlink("/dev/full", std::string((env / "run.log").utf8_str()));
    WriteRunLog("entry", 0);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(answerer.Texts()[0], wxString::FromUTF8("Error\xE3\x80\x80open Log file"));
    EXPECT_EQ(answerer.Styles()[0], MB_OK);
}

TEST(RunLog, EntriesOfTwoThreadsNeverInterleave) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    constexpr int kEach = 150;
    auto writer = [](char tag) {
        for (int i = 0; i < kEach; ++i)
            WriteRunLog(wxString::Format("%c-%03d-", tag, i) + wxString(tag, 300), 0);
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();

    std::string body = Narrow(Utf16Body(ReadBytes(env / "run.log")));
    int count[2] = {0, 0};
    size_t pos = 0;
    // The log is split at each "\r\n". An entry broken into by the other thread would fail
    // EntryText or the 306-character check.
    while (pos < body.size()) {
        size_t end = body.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos);
        std::string one = body.substr(pos, end + 2 - pos);
        std::optional<std::string> text = EntryText(one);
        ASSERT_TRUE(text && text->size() == 306) << one;
        char tag = (*text)[0];
        ASSERT_TRUE(tag == 'a' || tag == 'b') << one;
        EXPECT_EQ(text->substr(6), std::string(300, tag)) << one;
        // Per-tag counters also check that each thread's entries appear in the order it wrote
        // them.
        EXPECT_EQ(text->substr(1, 5), wxString::Format("-%03d-", count[tag - 'a']++).ToStdString()) << one;
        pos = end + 2;
    }
    EXPECT_EQ(count[0], kEach);
    EXPECT_EQ(count[1], kEach);
}

} // namespace
