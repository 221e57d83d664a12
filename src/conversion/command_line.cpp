// Building encoder command lines.
#include "command_line.h"

#include "picture_mode.h"

#include "utils.h"

namespace {

// A relative path that starts with "-" would read as an option; "./" keeps it the same file.
wxString PathArgument(const wxString& path) {
    return path.StartsWith("-") ? "./" + path : path;
}

// Control characters: C0 and DEL.
bool IsControl(wxUint32 u) {
    return u < 0x20 || u == 0x7F;
}

// Line ends beyond ASCII: next line, line separator, paragraph separator.
bool IsOtherLineEnd(wxUint32 u) {
    return u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Whether an argument reads back as itself when it stands bare in the text.
bool StandsBare(const wxString& arg) {
    if (arg.empty()) return false;
    for (wxUniChar c : arg) {
        const wxUint32 u = c.GetValue();
        if (IsControl(u) || u == ' ' || u == '"' || u == '\\' || IsOtherLineEnd(u)) return false;
    }
    return true;
}

// An argument in double quotes, with a backslash before each double quote and backslash and
// every control character or line separator as an escape, so the text stays one line.
wxString Quoted(const wxString& arg) {
    wxString out = "\"";
    for (wxUniChar c : arg) {
        const wxUint32 u = c.GetValue();
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(u))
                out += wxString::Format("\\x%02X", u);
            else if (IsOtherLineEnd(u))
                out += wxString::Format("\\u%04X", u);
            else
                out += c;
        }
    }
    return out + "\"";
}

wxString ShownArgument(const wxString& arg) {
    return StandsBare(arg) ? arg : Quoted(arg);
}

// Characters a POSIX shell takes as themselves in a bare word, wherever the word stands.
bool IsShellPlain(wxUint32 u) {
    if (u >= 'a' && u <= 'z') return true;
    if (u >= 'A' && u <= 'Z') return true;
    if (u >= '0' && u <= '9') return true;
    if (wxString("-_./:,+@%").Find(wxUniChar(u)) != wxNOT_FOUND) return true;
    // Letters beyond ASCII are word characters to the shell; control characters and line ends
    // are quoted so that the line shows where they stand.
    return u >= 0xA0 && !IsOtherLineEnd(u);
}

// Characters that keep their meaning inside double quotes ("$", "`", "\\", "\"") or that an
// interactive shell expands there ("!").
bool IsSpecialInDoubleQuotes(wxUint32 u) {
    return u == '$' || u == '`' || u == '\\' || u == '"' || u == '!';
}

// An argument in single quotes, where a shell takes every character as it is; a single quote
// inside ends the quotes, stands escaped and opens them again.
wxString ShellSingleQuoted(const wxString& arg) {
    wxString out = "'";
    for (wxUniChar c : arg) out += c == '\'' ? wxString("'\\''") : wxString(c);
    return out + "'";
}

// A path in double quotes, as the log has always shown paths, where double quotes read it back
// as itself; in single quotes otherwise.
wxString ShellPath(const wxString& arg) {
    for (wxUniChar c : arg) {
        const wxUint32 u = c.GetValue();
        if (IsControl(u) || IsOtherLineEnd(u) || IsSpecialInDoubleQuotes(u)) return ShellSingleQuoted(arg);
    }
    return "\"" + arg + "\"";
}

wxString ShellWord(const wxString& arg) {
    if (arg.empty()) return "''";
    for (wxUniChar c : arg)
        if (!IsShellPlain(c.GetValue())) return ShellSingleQuoted(arg);
    return arg;
}

// A conversion's argument vector laid out as the log has always shown it:
// "PROGRAM -y -i \"IN\"  OPTIONS -qmin 1 -qmax 51 -level 13 \"OUT\"", the two paths (the input
// and the last argument) written by `path`, every other argument by `word`.
wxString LaidOutCommand(const std::vector<wxString>& args, wxString (*path)(const wxString&),
                        wxString (*word)(const wxString&)) {
    wxString text = word(args.front());
    for (size_t i = 1; i < args.size(); ++i) {
        // The option string has always begun with a blank of its own.
        text += i == 4 ? "  " : " ";
        text += i == 3 || i + 1 == args.size() ? path(args[i]) : word(args[i]);
    }
    return text;
}

// The Convert Info dialog's text: both paths always stand in quotes; any other argument only
// where it could not be read back otherwise.
wxString ConvertCommandText(const std::vector<wxString>& args) {
    return LaidOutCommand(args, Quoted, ShownArgument);
}

// The run log's text: each word quoted so that a POSIX shell reads the line back as exactly these
// arguments and expands nothing in it. A line end inside a name stays a line end inside its
// quotes: no quoting that every shell reads keeps it on the line.
wxString ConvertLogText(const std::vector<wxString>& args) {
    return LaidOutCommand(args, ShellPath, ShellWord);
}

} // namespace

void AppendTrimOptions(COptionList* options, int startTime, int stopTime) {
    if (startTime > 0) {
        options->m_Args.push_back("-ss");
        options->m_Args.push_back(wxString::Format("%d", startTime));
    }
    if (stopTime > 0) {
        // In 64 bits: a start below zero must not overflow the difference.
        long long length = static_cast<long long>(stopTime) - startTime;
        options->m_Args.push_back("-t");
        options->m_Args.push_back(wxString::Format("%lld", length));
    }
}

CEncoderCommand BuildConvertCommand(const wxString& appDir, const wxString& srcPath, const wxString& outPath,
                                    const COptionList& options, int startTime, int stopTime,
                                    const wxString& videoSize, int aspectMode) {
    COptionList opts = options;
    AppendTrimOptions(&opts, startTime, stopTime);
    const std::vector<wxString> optionArgs =
        ApplyPictureModeArgs(videoSize, opts.m_Args, aspectMode, opts.m_strFrameAspect);

    CEncoderCommand cmd;
    cmd.m_strSrcPath = wxString(srcPath).Trim(false);
    cmd.m_strOutPath = wxString(outPath).Trim(false);
    cmd.m_Args = {appDir + kEncoderProgram, "-y", "-i", PathArgument(cmd.m_strSrcPath)};
    cmd.m_Args.insert(cmd.m_Args.end(), optionArgs.begin(), optionArgs.end());
    for (const char* a : {"-qmin", "1", "-qmax", "51", "-level", "13"})
        cmd.m_Args.push_back(a);
    cmd.m_Args.push_back(PathArgument(cmd.m_strOutPath));
    // The text is read off the arguments themselves, so the log shows what the encoder gets.
    cmd.m_strText = ConvertCommandText(cmd.m_Args);
    cmd.m_strLogText = ConvertLogText(cmd.m_Args);
    return cmd;
}

CEncoderCommand BuildProbeCommand(const wxString& path, const wxString& option) {
    CEncoderCommand cmd;
    cmd.m_strSrcPath = path;
    cmd.m_strText = wxString::Format("%s %s \"%s\"", kEncoderProgram, option, path);
    cmd.m_Args.push_back(kEncoderProgram);
    // The option is one of our own fixed texts ("-i" or "-i "), never outside input.
    std::vector<wxString> words;
    SplitString(wxString(option).Trim(false), &words, " ", false);
    for (const wxString& word : words)
        if (!word.empty()) cmd.m_Args.push_back(word);
    cmd.m_Args.push_back(PathArgument(path));
    return cmd;
}

ProcessPriority PriorityForLevel(int level) {
    switch (level) {
    case 1:
        return ProcessPriority::High;
    case 2:
        return ProcessPriority::Realtime;
    case 3:
        return ProcessPriority::Idle;
    default:
        return ProcessPriority::Normal;
    }
}
