// Adding files to the task list: the open dialog, files dropped on the window, the command line and
// the path messages of other programs.
#include "corvane_dlg.h"

#include "codepage.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "open_filter.h"
#include "paths.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "utils.h"

#include <chrono>
#include <deque>
#include <gtk/gtk.h>
#include <mutex>
#include <utility>
#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

// Paths waiting to be added: the rest of a large drop or selection, and the socket's messages.
// The socket's thread appends; the user-interface thread takes them off in slices.
class CPendingAdds {
  public:
    // A path dropped or chosen in the open dialog, or a message of another program.
    enum class Kind { Path, Message };
    struct Item {
        Kind kind = Kind::Path;
        wxString path;       // Path
        CIpcMessage message; // Message
    };

    void Push(Item item) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_items.push_back(std::move(item));
    }
    bool Pop(Item* item) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_items.empty()) return false;
        *item = std::move(m_items.front());
        m_items.pop_front();
        return true;
    }
    bool Empty() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_items.empty();
    }

  private:
    mutable std::mutex m_lock;
    std::deque<Item> m_items;
};

std::function<int(wxFileDialog& dialog, wxArrayString* paths)> CCorvaneDlg::s_openDialogForTesting;

namespace {
// The open dialog hands its selection over in a buffer of this many characters: the folder and
// every selected name, each with its terminating zero, and a final zero.
constexpr size_t kOpenDialogBufferChars = 26000;
// A dropped path is read through a buffer of 512 characters.
constexpr size_t kDropPathChars = 511;
// Adding gives the event loop a turn after this long, so the window keeps answering while
// thousands of paths come in.
constexpr auto kAddSlice = std::chrono::milliseconds(40);
// A drop or an open-dialog selection adds at least this many paths before its handler returns
// (a few milliseconds' work); the rest follow on the next turns of the event loop.
constexpr size_t kGestureFirstSlice = 256;

// Sorts file names as the file system gives them (bytes): a valid UTF-8 name becomes its path,
// any other is kept for the message, in a readable form. Such a name has no text of its own
// here, and read any other way it would name another file.
void SortNamesByEncoding(const std::vector<std::string>& names, wxArrayString* paths,
                         std::vector<wxString>* refused) {
    for (const std::string& name : names) {
        if (std::optional<wxString> path = FromUtf8Strict(name))
            paths->push_back(*path);
        else
            refused->push_back(ReadableFileName(name, kUnreadableNameChars));
    }
}

// The files of a drop, read from the URI list's bytes: wx's own reading takes a name that is
// not UTF-8 for Latin-1, which names another file.
class CDroppedFiles : public wxFileDataObject {
  public:
    using wxFileDataObject::SetData;
    bool SetData(size_t size, const void* buf) override {
        m_filenames.Empty();
        m_refused.clear();
        const std::string text(static_cast<const char*>(buf), size);
        std::vector<std::string> names;
        gchar** uris = g_uri_list_extract_uris(text.c_str());
        for (gchar** uri = uris; uri && *uri; ++uri) {
            if (gchar* name = g_filename_from_uri(*uri, nullptr, nullptr)) {
                names.emplace_back(name);
                g_free(name);
            }
        }
        g_strfreev(uris);
        SortNamesByEncoding(names, &m_filenames, &m_refused);
        return true;
    }
    std::vector<wxString> TakeRefused() { return std::exchange(m_refused, {}); }

  private:
    std::vector<wxString> m_refused;
};

// Accepts files dropped anywhere on the main window and hands them to the dialog.
class CTaskDropTarget : public wxFileDropTarget {
  public:
    explicit CTaskDropTarget(CCorvaneDlg* dialog) : m_dialog(dialog) { SetDataObject(new CDroppedFiles); }
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& paths) override {
        m_dialog->OnDropFiles(paths, static_cast<CDroppedFiles*>(GetDataObject())->TakeRefused());
        return true;
    }

  private:
    CCorvaneDlg* m_dialog;
};

// The files chosen in the open dialog, read from the chooser as bytes: wx leaves out a name
// that is not UTF-8.
void ReadChosenFiles(wxFileDialog& dialog, wxArrayString* paths, std::vector<wxString>* refused) {
    std::vector<std::string> names;
    GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog.GetHandle()));
    for (GSList* item = chosen; item; item = item->next) {
        names.emplace_back(static_cast<const char*>(item->data));
        g_free(item->data);
    }
    g_slist_free(chosen);
    SortNamesByEncoding(names, paths, refused);
}

// Whether the open dialog's buffer holds the selection: one path alone, or the folder followed by
// each name (files from several folders each take their whole path).
bool SelectionFitsOpenBuffer(const wxArrayString& paths) {
    if (paths.empty()) return true;
    size_t chars = 0;
    if (paths.size() == 1) {
        chars = paths[0].length() + 2;
    } else {
        const wxString folder = wxFileName(paths[0]).GetPath();
        bool oneFolder = true;
        for (const wxString& path : paths)
            oneFolder = oneFolder && wxFileName(path).GetPath() == folder;
        chars = oneFolder ? folder.length() + 1 : 0;
        for (const wxString& path : paths)
            chars += (oneFolder ? wxFileName(path).GetFullName().length() : path.length()) + 1;
        chars += 1;
    }
    return chars <= kOpenDialogBufferChars;
}

// Set when an add met an output path longer than a task holds; said once, when the batch of adds
// that met it ends (user-interface thread only).
bool g_outPathTooLongMet = false;

void ReportOutPathTooLong() {
    if (!g_outPathTooLongMet) return;
    g_outPathTooLongMet = false;
    const wxString text = g_SystemSettings.m_LangTable.Lookup("@323");
    // After the gesture has ended, as the other refusals of an add are said.
    wxTheApp->CallAfter([text] { AppMessageBox(text, MB_OK | MB_ICONWARNING); });
}

// The output path of a new task: the global output folder, the input's name without its last
// extension, the current profile's file type; made unique against existing files.
wxString MakeTaskOutputPath(const wxString& srcPath) {
    const wxString& folder = g_GlobalSetting.m_szOutDir;
    const wxString name = SplitPath(srcPath).name;
    const wxString type = GetProfileTargetType(g_GlobalSetting.m_szProfileName);
    return MakeUniqueFileName(PathInFolder(folder, name + "." + type));
}
} // namespace

bool CCorvaneDlg::AddTaskForPath(const wxString& path, bool fromAddFile) {
    if (IsSourcePathListed(path)) return false;
    // The extension is whatever follows the last dot of the whole path; none, no task.
    const wxString ext = GetFileExt(path);
    if (ext.empty()) return false;
    // A path or extension that does not fit its field is refused: cut, it would name another file.
    if (!CFixedText<1000>::Fits(path) || !CFixedText<11>::Fits(ext)) return false;
    const wxString outPath = MakeTaskOutputPath(path);
    if (!CFixedText<1000>::Fits(outPath)) {
        // Cut, it would name another file: the file is not added, and the user is told why.
        g_outPathTooLongMet = true;
        if (m_nAddBatchDepth == 0) ReportOutPathTooLong();
        return false;
    }

    auto task = std::make_shared<CTaskItem>();
    task->m_szSrcPath = path;
    task->m_szSrcExt = ext.Lower();
    task->m_szProfileName = g_GlobalSetting.m_szProfileName;
    task->m_szProfilePath = g_GlobalSetting.m_szProfilePath;
    task->m_nAspectMode = g_GlobalSetting.m_nAspectMode;
    if (fromAddFile) {
        task->m_szExtra = g_GlobalSetting.m_szExtra;
        task->m_nStartTime = 0;
        task->m_nStopTime = 0;
    }
    task->m_szOutPath = outPath;
    task->m_szProfileDesc = g_GlobalSetting.m_szProfileDesc;

    BeginAddBatch();
    // Held from the id to the counters, so a probe thread never sees half a task or a queue being
    // appended to.
    std::unique_lock<std::recursive_mutex> lock(g_TaskLock);
    int id = 0;
    // Ids are never given out twice; one whose 16-bit key still holds a living task is passed by.
    for (int tries = 0; tries <= 0xFFFF && id == 0; ++tries) {
        const int candidate = ++m_nLastTaskId;
        if (InsertTask(static_cast<unsigned>(candidate), task)) id = candidate;
    }
    if (id != 0) {
        g_ProbeQueue.push_back(static_cast<unsigned>(id));
        m_bBatchQueuedProbes = true;
        SetTaskRow(id, false);
        ++m_nTaskCount;
    }
    lock.unlock();
    EndAddBatch();
    return id != 0;
}

void CCorvaneDlg::BeginAddBatch() {
    if (m_nAddBatchDepth++ == 0 && m_wndTaskList) m_wndTaskList->Freeze();
}

void CCorvaneDlg::EndAddBatch() {
    if (m_nAddBatchDepth <= 0 || --m_nAddBatchDepth > 0) return;
    ReportOutPathTooLong();
    if (m_wndTaskList) {
        m_wndTaskList->Thaw();
        // New rows come selected: the selected count is taken from the list, as after a delete.
        m_nSelCount = CountSelectedRows();
    }
    UpdateStatusPanes();
    // Probes start once the adds are in: running beside them they would take the processor from
    // them. A burst still coming in starts them with its last slice.
    if (m_bBatchQueuedProbes && !HasPendingAdds()) {
        m_bBatchQueuedProbes = false;
        StartProbeThread();
    }
}

CPendingAdds& CCorvaneDlg::PendingAdds() {
    if (!m_pPendingAdds) m_pPendingAdds = std::make_shared<CPendingAdds>();
    return *m_pPendingAdds;
}

bool CCorvaneDlg::HasPendingAdds() const {
    return m_pPendingAdds && !m_pPendingAdds->Empty();
}

void CCorvaneDlg::RunAddSlice(size_t minItems) {
    const auto end = std::chrono::steady_clock::now() + kAddSlice;
    // The slices of one burst make one batch: the list draws and the panes update once the last
    // path is in (between slices no other batch is open, so a depth of 0 means a new burst).
    if (m_nAddBatchDepth == 0) BeginAddBatch();
    CPendingAdds::Item item;
    for (size_t done = 0;
         (done < minItems || std::chrono::steady_clock::now() < end) && PendingAdds().Pop(&item); ++done) {
        switch (item.kind) {
        case CPendingAdds::Kind::Path:
            AddTaskForPath(item.path, false);
            break;
        case CPendingAdds::Kind::Message:
            if (item.message.kind == IpcMessageKind::AddFile)
                OnAddFileMessage(item.message.payload);
            else
                OnCopyData(item.message.payload);
            break;
        }
    }
    if (HasPendingAdds()) return;
    EndAddBatch();
}

// A gesture's probe thread starts now, or with the end of the burst still coming in.
void CCorvaneDlg::StartProbesAfterAdds() {
    if (HasPendingAdds())
        m_bBatchQueuedProbes = true;
    else
        StartProbeThread();
}

void CCorvaneDlg::OnIdleAdds(wxIdleEvent& event) {
    event.Skip();
    if (!HasPendingAdds()) return;
    RunAddSlice(1);
    // Input and painting run before the next slice: idle work comes after them.
    if (HasPendingAdds()) event.RequestMore();
}

void CCorvaneDlg::OnAddFileButton() {
    OnAddFile();
}

void CCorvaneDlg::OnAddFile() {
    wxFileDialog dialog(this, g_SystemSettings.m_LangTable.Lookup("@110"), wxString(), wxString(),
                        OpenFilterToWildcard(g_pszOpenFilter),
                        wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    dialog.SetFilterIndex(0);
    MatchNamesInAnyEncoding(dialog, g_pszOpenFilter);
    wxArrayString paths;
    std::vector<wxString> refused;
    int result = wxID_CANCEL;
    if (s_openDialogForTesting) {
        result = s_openDialogForTesting(dialog, &paths);
    } else {
        result = dialog.ShowModal();
        if (result == wxID_OK) ReadChosenFiles(dialog, &paths, &refused);
    }
    // A selection larger than the dialog's buffer ends the dialog as a cancel does.
    if (result == wxID_OK && SelectionFitsOpenBuffer(paths)) {
        m_btnConvertAll->Enable(true);
        m_btnConvertSelected->Enable(true);
        for (const wxString& path : paths)
            PendingAdds().Push({CPendingAdds::Kind::Path, path, {}});
        RunAddSlice(kGestureFirstSlice);
    }
    // Every use of the dialog, cancelled or not, starts a probe thread for what stands queued.
    StartProbesAfterAdds();
    ReportRefusedNames(refused);
}

void CCorvaneDlg::ReportRefusedNames(const std::vector<wxString>& names) {
    if (names.empty()) return;
    const wxString text = UnreadableNamesMessage(names);
    // After the gesture has ended: a drop's source waits for its answer until then.
    CallAfter([text] { AppMessageBox(text, MB_OK | MB_ICONWARNING); });
}

void CCorvaneDlg::OnDropFiles(const wxArrayString& paths, const std::vector<wxString>& refused) {
    // Neither existence nor kind is checked: a dropped folder with a dot in its name is a task.
    for (const wxString& path : paths) {
        if (path.length() > kDropPathChars) continue;
        PendingAdds().Push({CPendingAdds::Kind::Path, path, {}});
    }
    RunAddSlice(kGestureFirstSlice);
    StartProbesAfterAdds();
    ReportRefusedNames(refused);
}

void CCorvaneDlg::AddFile(const wxString& path) {
    wxString trimmed = path;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty() || !PathExists(trimmed)) return;
    // Probed as a dropped file is, so a click shows it and the trim has its duration to keep to.
    AddTaskForPath(trimmed, true);
}

long CCorvaneDlg::OnAddFileMessage(const std::string& message) {
    if (std::optional<wxString> path = DecodeAddFileMessage(message)) AddFile(*path);
    return 0;
}

bool CCorvaneDlg::OnCopyData(const std::string& data) {
    std::optional<wxString> text = DecodeCopyData(data);
    if (text && !text->empty()) AddFile(*text);
    // What the default handling answers; no sender reads it here.
    return false;
}

void CCorvaneDlg::StartFileReceivers() {
    SetDropTarget(new CTaskDropTarget(this));
    Bind(wxEVT_IDLE, &CCorvaneDlg::OnIdleAdds, this);
    PendingAdds();

    const wxString socketPath = GetIpcSocketPath();
    if (socketPath.empty()) return;
    auto listener = std::make_unique<CIpcListener>();
    // Messages arrive on the listener's thread and wait in the queue; the user-interface thread
    // takes them off in slices when idle, so a burst of thousands never holds the window. The
    // listener holds the queue, not the window, and is stopped before the window goes.
    const bool listening =
        listener->Start(socketPath, [pending = m_pPendingAdds](const CIpcMessage& message) {
            pending->Push({CPendingAdds::Kind::Message, wxString(), message});
            wxWakeUpIdle();
        });
    // Without the socket (another copy of the program holds it) the window works all the same.
    if (listening) m_pIpcListener = std::move(listener);
}
