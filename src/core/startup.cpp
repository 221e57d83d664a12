// Start-up globals, the command line and the start-up language.
#include "startup.h"

#include "codepage.h"
#include "paths.h"
#include "utils.h"

#include <algorithm>

const wxString g_strSeparator = "$";
wxString g_strProductTitle;
wxString g_strWindowTitle;
std::vector<wxString> g_CmdLineFiles;
std::vector<wxString> g_UnreadableArgs;
std::vector<wxString> g_ProgramArgs;
wxString g_strProductId;
CSystemSettings g_SystemSettings;
wxString g_strAppDir;
const wchar_t* const* g_pszOpenFilter = nullptr;

namespace {
const wchar_t* const kOpenFilter[] = {
    L"Supported Files",
    L"*.avi;*.3gp;*.gif;*.dv;*.dif;*.qt;*.swf;*.mjpg;*.mjpeg;*.nut;*.h264;*.h261;*.m4v;*.yuv;*.rm;*.ra;"
    L"*.ram;*.rmvb;*.3g2;*.mp4;*.asf;*.vob;*.mov;*.mpg;*.mpeg;*.mpa;*.dat;*.wmv;*.flv;*.mkv",
    L"AVI Files(*.avi)", L"*.avi",
    L" 3GPP Files(*.3gp)", L"*.3gp",
    L" 3GPP2 Files(*.3g2)", L"*.3g2",
    L"Animated GIF Files(*.gif)", L"*.gif",
    L"Dv Video Files(*.dv,*.dif)", L"*.dv;*.dif",
    L"QuickTime Files(*.mov,*.qt)", L"*.mov;*.qt",
    L"Macromedia Flash Files(*.swf)", L"*.swf",
    L"Mjpeg Video Files(*.mjpg,*.mjpeg)", L"*.mjpg;*.mjpeg",
    L"MPEG-4 Files(*.mp4)", L"*.mp4",
    L"Raw h264 Video Files(*.h261,*.h264)", L"*.h261;*.h264",
    L"Raw MPEG4 Video Files(*.m4v)", L"*.m4v",
    L"Raw Video Files(*.yuv)", L"*.yuv",
    L"Real Media Files(*.rm,*.ra,*.ram,*.rmvb)", L"*.rm;*.ra;*.ram;*.rmvb",
    L"Windows Media Files(*.asf)", L"*.asf",
    L"MPEG Files(*.mpg,*.mpeg,*.mpa,*.dat,*.vob)", L"*.mpg;*.mpeg;*.mpa;*.dat;*.vob",
    L"All files(*.*)", L"*.*",
    L"",
};
} // namespace

wxString BuildCommandLine(const std::vector<wxString>& args) {
    wxString line;
    for (const wxString& arg : args) {
        // A double quote would end the quoted path early and turn its rest into another path.
        if (arg.Find('"') != wxNOT_FOUND) continue;
        wxString piece = (line.empty() ? "" : " ") + ("\"" + arg + "\"");
        // A path that does not fit is left out whole rather than cut in the middle.
        if (line.length() + piece.length() > kMaxCommandLine) break;
        line += piece;
    }
    return line;
}

void ParseCommandLineText(const wxString& commandLine, std::vector<wxString>* files) {
    files->clear();
    wxString copy = commandLine.Left(kMaxCommandLine);
    if (copy.empty()) return;
    std::vector<wxString> pieces;
    SplitString(copy, &pieces, "\"", false);
    files->clear();
    for (const wxString& piece : pieces) {
        wxString path = wxString(piece).Strip(wxString::both);
        if (!path.empty()) files->push_back(path);
    }
}

void DecodeProgramArguments(int argc, char** argv, std::vector<wxString>* args,
                            std::vector<wxString>* unreadable) {
    args->clear();
    unreadable->clear();
    for (int i = 0; i < argc && argv[i]; ++i) {
        const std::string_view bytes(argv[i]);
        // The program's own name is kept whatever it holds; a file name must come through whole.
        if (std::optional<wxString> text = i == 0 ? FromUtf8Lenient(bytes) : FromUtf8Strict(bytes)) {
            args->push_back(*text);
            continue;
        }
        unreadable->push_back(ReadableFileName(bytes, kUnreadableNameChars));
    }
}

wxString UnreadableNamesMessage(const std::vector<wxString>& names) {
    if (names.empty()) return wxString();
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    wxString text = lang.Lookup("@331") + "\n" + lang.Lookup("@333") + "\n";
    // A drop or a command line may bring thousands: the box names the first few and counts the
    // rest, so it fits the screen with its button.
    const size_t shown = std::min(names.size(), kUnreadableNamesShown);
    for (size_t i = 0; i < shown; ++i)
        text += "\n" + names[i];
    if (names.size() > shown)
        text += "\n\n" + FormatStrings(lang.Lookup("@334"), {wxString::Format("%zu", names.size() - shown)});
    return text;
}

wxString ApplicationFolderProblem() {
    const wxString folder = GetExecutableFolder();
    if (folder.empty() || !folder.StartsWith("/"))
        return "The program cannot tell which folder it was started from, so it cannot find its settings, "
               "languages, profiles and encoder. Start it from a folder whose path is valid UTF-8.";
    if (!IsFolder(folder))
        return wxString::Format(
            "The program's folder \"%s\" cannot be opened, so the program cannot find its "
            "settings, languages, profiles and encoder.",
            folder);
    return wxString();
}

void InitProductStrings() {
    g_pszOpenFilter = kOpenFilter;
    g_strProductTitle = "Zarvo Clipshift";
    g_strProductId = "z-clipshift";
}

void SelectStartupLanguage(CSystemSettings* settings) {
    if (!settings->GetIniMode()) settings->SetLanguage(0);
}
