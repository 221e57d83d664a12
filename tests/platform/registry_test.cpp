// The per-user configuration file: what it may be on disk, and how it is written.
#include "codepage.h"
#include "paths.h"
#include "registry.h"
#include "test_support.h"
#include "textfile.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Points the registry at a temporary home and key, and makes the key's folder, before asking for
// the file's path, so conf is taken only once both are set.
class RegistryTest : public testing::Test {
  protected:
    RegistryTest() {
        SetRegistryFolderForTesting(home.Path());
        SetRegistryKey(kRegistryKey);
        MakeFolder(folder);
        conf = GetRegistryFile();
    }
    // An empty folder ends the override for the tests that follow.
    ~RegistryTest() override { SetRegistryFolderForTesting(wxString()); }

    TempDir home;
    const wxString folder = home / kRegistryKey;
    wxString conf;
    const std::string stored = "[Settings]\nApplicationLook=32840\n";
};

TEST_F(RegistryTest, AFileThatIsNoPlainFileOrIsReadOnlyIsLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void()> make;
        int read; // what the look reads as
    } cases[] = {
        // Each start left two temporary files beside a folder.
        {"folder", [&] { ASSERT_TRUE(MakeFolder(conf)); }, 1},
        // It was replaced by a plain file of mode 0666.
        {"link to /dev/zero", [&] { ASSERT_EQ(::symlink("/dev/zero", ToUtf8(conf).c_str()), 0); }, 1},
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(ToUtf8(conf).c_str(), 0600), 0); }, 1},
        {"read-only file",
         [&] {
             // Readable but not writable: the stored look still reads back, while the write must
             // fail.
             WriteBytes(conf, stored);
             ::chmod(ToUtf8(conf).c_str(), 0444);
         },
         32840},
    };
    // Clean-up tries both calls: unlink for a file, link or FIFO, and rmdir for the folder. The
    // call that does not fit fails and changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // Type and permission bits taken before the write, to show that the failed write left the
        // path as it was.
        const unsigned before = TypeAndMode(conf);
        EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 1), c.read);
        EXPECT_FALSE(WriteRegistryInt("Settings", "ApplicationLook", 32838));
        EXPECT_EQ(TypeAndMode(conf), before);
        // Only conf itself: a failed write leaves no temporary file beside it.
        EXPECT_EQ(FilesIn(folder), 1);
        // Only a regular file has the stored text to compare.
        if (S_ISREG(before)) {
            EXPECT_EQ(ReadBytes(conf), stored);
        }
        ::unlink(ToUtf8(conf).c_str());
        ::rmdir(ToUtf8(conf).c_str());
    }
}

TEST_F(RegistryTest, ALinkStaysALinkAndASecondHardLinkKeepsTheFile) {
    // Kept in a dotfiles folder, as a link.
    ASSERT_TRUE(MakeFolder(home / "dotfiles"));
    WriteBytes(home / "dotfiles/look.conf", stored);
    ASSERT_EQ(::symlink(ToUtf8(home / "dotfiles/look.conf").c_str(), ToUtf8(conf).c_str()), 0);
    // Written through the link: the link stays, and no temporary file is left beside its target.
    ASSERT_TRUE(WriteRegistryInt("Settings", "ApplicationLook", 32841));
    EXPECT_TRUE(IsSymbolicLink(conf));
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 1), 32841);
    EXPECT_EQ(FilesIn(home / "dotfiles"), 1);
    ASSERT_TRUE(RemoveFile(conf));

    // A dangling link's file is made.
    ASSERT_EQ(::symlink("../dotfiles/new.conf", ToUtf8(conf).c_str()), 0);
    // The relative target is resolved from the link's own folder, so it names the new.conf in
    // dotfiles that the write creates.
    ASSERT_TRUE(WriteRegistryInt("Settings", "ApplicationLook", 32842));
    EXPECT_TRUE(IsSymbolicLink(conf));
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 1), 32842);
    EXPECT_TRUE(IsRegularFile(home / "dotfiles/new.conf"));
    ASSERT_TRUE(RemoveFile(conf));

    // A second name for the file.
    ASSERT_EQ(::link(ToUtf8(home / "dotfiles/look.conf").c_str(), ToUtf8(conf).c_str()), 0);
    ASSERT_TRUE(WriteRegistryInt("Settings", "ApplicationLook", 32843));
    EXPECT_EQ(GetRegistryInt("Settings", "ApplicationLook", 1), 32843);
    struct stat st {};
    ASSERT_EQ(::stat(ToUtf8(home / "dotfiles/look.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
}

} // namespace
