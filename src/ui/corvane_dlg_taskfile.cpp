// The main dialog's task file command: the task list written as a task file.
#include "corvane_dlg.h"

#include "command_router.h"
#include "command_line.h"
#include "folder_edit.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "paths.h"
#include "startup.h"
#include "task_file.h"
#include "task_item.h"
#include "utils.h"

#include <cerrno>
#include <gtk/gtk.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {
// GTK asks before it gives any name that is there, a dangling link too. Through such a link
// the file written is a new one: nothing is replaced, so nothing is asked.
GtkFileChooserConfirmation ConfirmOnlyWhatIsReplaced(GtkFileChooser* chooser, gpointer) {
    std::unique_ptr<gchar, decltype(&g_free)> name(gtk_file_chooser_get_filename(chooser), g_free);
    struct stat st {};
    if (name && ::stat(name.get(), &st) != 0 && errno == ENOENT) return GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME;
    return GTK_FILE_CHOOSER_CONFIRMATION_CONFIRM;
}
} // namespace

std::function<int(wxFileDialog& dialog, wxString* path)> CCorvaneDlg::s_saveDialogForTesting;

void CCorvaneDlg::OnSaveTask() {
    wxFileDialog dialog(this, "Select Task File To Save", wxString(), wxString(), "Task files(*.tsk)|*.tsk",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    g_signal_connect(dialog.GetHandle(), "confirm-overwrite", G_CALLBACK(ConfirmOnlyWhatIsReplaced), nullptr);
    wxString path;
    int result = wxID_CANCEL;
    if (s_saveDialogForTesting) {
        result = s_saveDialogForTesting(dialog, &path);
    } else {
        result = dialog.ShowModal();
        if (result == wxID_OK) path = dialog.GetPath();
    }
    if (result != wxID_OK || path.empty()) return;
    if (wxFileName(path).GetExt().empty()) {
        path += ".tsk";
        // The dialog asked about the name as typed; the file written is another one, so the
        // question about replacing it is asked here.
        if (IsRegularFile(path) &&
            AppMessageBox(FormatStrings(g_SystemSettings.m_LangTable.Lookup("@330"), {path}),
                          MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
    }

    std::vector<wxString> lines;
    for (long row = 0; row < m_wndTaskList->GetItemCount(); ++row) {
        const long id = TaskIdOfRow(row);
        std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(id));
        // A row without its task has nothing to write.
        if (!task) continue;
        wxString srcPath, outPath, profile, ext, note;
        {
            // A running conversion writes the output path.
            std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
            srcPath = task->m_szSrcPath.Get();
            outPath = task->m_szOutPath.Get();
            profile = task->m_szProfileName.Get();
            ext = task->m_szSrcExt.Get();
            note = task->m_szTaskNote.Get();
        }
        if (profile.empty()) {
            // As a run prepares a task that follows the current profile; only the profile name
            // that it puts into the row is used.
            wxString output;
            COptionList options;
            PrepareTaskOutput(srcPath, id, m_edDestination->GetValue(), &output, &options);
            profile = m_wndTaskList->GetItemText(row, kProfileColumn);
        }
        lines.push_back(FormatTaskFileLine(srcPath, outPath, profile, ext, note));
    }
    // Written whole or not at all: a failure leaves the target as it was.
    if (!WriteTaskFile(path, lines)) AppMessageBox(g_SystemSettings.m_LangTable.Lookup("@5"), MB_OK);
}

void CCorvaneDlg::OnUpdateSaveTask(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_wndTaskList->GetItemCount() > 0);
}
