// Building encoder command lines.
#include "command_line.h"

#include "picture_mode.h"

#include "utils.h"

namespace {

// A relative path that starts with "-" would read as an option; "./" keeps it the same file.
wxString PathArgument(const wxString& path) {
    return path.StartsWith("-") ? "./" + path : path;
}

} // namespace

void AppendTrimOptions(COptionList* options, int startTime, int stopTime) {
    if (startTime > 0) {
        options->m_strText = wxString::Format("%s -ss %d", options->m_strText, startTime);
        options->m_Args.push_back("-ss");
        options->m_Args.push_back(wxString::Format("%d", startTime));
    }
    if (stopTime > 0) {
        // In 64 bits: a start below zero must not overflow the difference.
        long long length = static_cast<long long>(stopTime) - startTime;
        options->m_strText = wxString::Format("%s -t %lld", options->m_strText, length);
        options->m_Args.push_back("-t");
        options->m_Args.push_back(wxString::Format("%lld", length));
    }
}

COptionList ApplyPictureMode(const wxString& sourceSize, const COptionList& options, int aspectMode) {
    const wxString& frame = options.m_strFrameAspect;
    return COptionList{ApplyPictureMode(sourceSize, options.m_strText, aspectMode, frame),
                       ApplyPictureModeArgs(sourceSize, options.m_Args, aspectMode, frame), frame};
}

CEncoderCommand BuildConvertCommand(const wxString& appDir, const wxString& srcPath, const wxString& outPath,
                                    const COptionList& options, int startTime, int stopTime,
                                    const wxString& videoSize, int aspectMode) {
    COptionList opts = options;
    AppendTrimOptions(&opts, startTime, stopTime);
    opts = ApplyPictureMode(videoSize, opts, aspectMode);

    CEncoderCommand cmd;
    cmd.m_strSrcPath = wxString(srcPath).Trim(false);
    cmd.m_strOutPath = wxString(outPath).Trim(false);
    const wxString program = appDir + kEncoderProgram;
    cmd.m_strText = wxString::Format("%s -y -i \"%s\" %s -qmin 1 -qmax 51 -level 13 \"%s\"", program,
                                     cmd.m_strSrcPath, opts.m_strText, cmd.m_strOutPath);
    cmd.m_Args = {program, "-y", "-i", PathArgument(cmd.m_strSrcPath)};
    cmd.m_Args.insert(cmd.m_Args.end(), opts.m_Args.begin(), opts.m_Args.end());
    for (const char* a : {"-qmin", "1", "-qmax", "51", "-level", "13"})
        cmd.m_Args.push_back(a);
    cmd.m_Args.push_back(PathArgument(cmd.m_strOutPath));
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
