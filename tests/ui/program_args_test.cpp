// Starting the program from a command line: every argument is a file to add, whatever it looks
// like; the toolkit's option parsing never sees one.
#include "dialog_fixture.h"

#include "codepage.h"
#include "paths.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <wx/tokenzr.h>

namespace {
// Single quotes for the shell; the test's own folders hold none.
std::string Quoted(const wxString& text) {
    return "'" + std::string(text.utf8_str()) + "'";
}
} // namespace

// As a shell passes "Corvane *.mp4" in a folder whose files are named like GTK's options:
// "--display=…" used to stop the start ("cannot open display"), the others vanished.
TEST(ProgramArguments, NamesThatLookLikeToolkitOptionsAreAddedAsTasks) {
    TempDir dir;
    const wxString app = dir / "app/";
    InstallAppData(app);
    // With the player library the window starts without its message.
    const std::string player = CORVANE_APP_DIR "preview.dll";
    if (std::filesystem::exists(player)) std::filesystem::create_symlink(player, ToUtf8(app + "preview.dll"));
    const wxString clips = dir / "clips/";
    ASSERT_TRUE(MakeFolder(clips));
    std::vector<wxString> names = {"--display=:99.mp4", "--gtk-module=x.mp4", "--name=x.mp4", "--class=y.mp4",
                                   "plain.mp4"};
    for (const wxString& name : names)
        WriteBytes(clips + name, "x");

    WriteScript(dir / "start.sh",
                "cd \"$1\" && CORVANE_TEST_APP_FOLDER=\"$2\" exec timeout 60 \"$3\" *.mp4 >\"$4\"\n");
    const wxString tasks = dir / "tasks.txt";
    const std::string command = Quoted(dir / "start.sh") + " " + Quoted(clips) + " " + Quoted(app) + " " +
                                Quoted(PROGRAM_ARGS_APP) + " " + Quoted(tasks);
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::vector<wxString> added;
    wxStringTokenizer lines(wxString::FromUTF8(ReadBytes(tasks)), "\n");
    while (lines.HasMoreTokens())
        added.push_back(lines.GetNextToken());
    std::sort(added.begin(), added.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(added, names);
}
