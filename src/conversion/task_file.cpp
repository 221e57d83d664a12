// Formatting and writing the task file.
#include "task_file.h"

#include "codepage.h"
#include "startup.h"
#include "textfile.h"

wxString FormatTaskFileLine(const wxString& srcPath, const wxString& outPath, const wxString& profile,
                            const wxString& srcExt, const wxString& note) {
    const wxString& sep = g_strSeparator;
    return srcPath + sep + "  " + outPath + sep + " " + profile + sep + "  " + srcExt + sep + " " + note +
           sep;
}

bool WriteTaskFile(const wxString& path, const std::vector<wxString>& lines) {
    // UTF-16LE with its byte order mark, a line feed after each line.
    std::string bytes = "\xFF\xFE";
    for (const wxString& line : lines)
        bytes += EncodeUtf16Le((line + "\n").ToStdWstring());
    return WriteFileBytes(path, bytes);
}
