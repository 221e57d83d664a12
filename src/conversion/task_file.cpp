// Formatting and writing the task file.
#include "task_file.h"

#include "startup.h"
#include "textfile.h"

wxString FormatTaskFileLine(const wxString& srcPath, const wxString& outPath, const wxString& profile,
                            const wxString& srcExt, const wxString& note) {
    const wxString& sep = g_strSeparator;
    return srcPath + sep + "  " + outPath + sep + " " + profile + sep + "  " + srcExt + sep + " " + note +
           sep;
}

bool WriteTaskFile(const wxString& path, const std::vector<wxString>& lines) {
    TextFile file;
    file.encoding = TextFile::Encoding::Utf16Le;
    file.crlf = false;
    file.lines = lines;
    return WriteTextFileAtomically(path, file);
}
