// Appending entries to the run log.
#include "run_log.h"

#include "codepage.h"
#include "msgbox.h"
#include "startup.h"
#include "textfile.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One writer at a time, so two threads' entries never interleave.
std::mutex g_runLogLock;

// Writes the entry; false when the file was opened but writing it failed.
bool AppendEntry(const wxString& path, const wxString& entry) {
    std::lock_guard<std::mutex> lock(g_runLogLock);
    int fd = ::open(ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return true; // no log, no message
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (st.st_size == 0) bytes = "\xFF\xFE";
    bytes += EncodeUtf16Le(entry.ToStdWstring());
    // One write for the whole entry: O_APPEND puts it at the end even when another process
    // appends at the same time.
    bool ok = WriteAllToFd(fd, bytes);
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace

wxString GetRunLogPath() {
    return g_strAppDir + "run.log";
}

bool IsRunLogMode() {
    const wxString& mode = g_SystemSettings.m_strRunMode;
    return mode == kRunModeDebugPrintCmd || mode == kRunModePrintCmdNoRun;
}

bool IsPrintOnlyRunMode() {
    return g_SystemSettings.m_strRunMode == kRunModePrintCmdNoRun;
}

void WriteRunLog(const wxString& text, int force) {
    if (!IsRunLogMode() && force != 1) return;

    char stamp[16] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    wxString entry = wxString::Format("%s %s\r\n", wxString(stamp), text);

    // The message box waits for the user: show it after the log is free for other threads.
    if (!AppendEntry(GetRunLogPath(), entry))
        AppMessageBox(wxString::FromUTF8("Error\u3000open Log file"), MB_OK);
}
