// The help viewer on wx's HTML help, reading the book from its zip archive.
#include "help_viewer.h"

#include "msgbox.h"
#include "paths.h"

#include <gtk/gtk.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>

namespace {
void EnsureZipHandler() {
    static bool added = false;
    if (added) return;
    wxFileSystem::AddHandler(new wxZipFSHandler);
    added = true;
}
} // namespace

CHelpViewer::CHelpViewer() = default;

CHelpViewer::~CHelpViewer() { Close(); }

bool CHelpViewer::DisplayTopic(const wxString& address) {
    const int split = address.Find("::");
    const wxString book = split == wxNOT_FOUND ? address : address.Left(split);
    wxString topic = split == wxNOT_FOUND ? wxString() : address.Mid(split + 2);
    while (topic.StartsWith("/")) topic.Remove(0, 1);

    if (!IsRegularFile(book)) {
        AppMessageBox(wxString::Format("Cannot open the help file %s.", book), MB_OK | MB_ICONERROR);
        return false;
    }
    if (!m_controller || m_book != book) {
        EnsureZipHandler();
        Close();
        m_controller = std::make_unique<wxHtmlHelpController>(wxHF_DEFAULT_STYLE);
        // A damaged book is reported once, by the message below, not by the archive reader too.
        wxLogNull quiet;
        wxFileSystem fs;
        // The book is a zip archive whatever its extension: its project file names the pages.
        wxString project = fs.FindFirst(wxFileSystem::FileNameToURL(book) + "#zip:*.hhp", wxFILE);
        bool added = false;
        while (!project.empty()) {
            added = m_controller->AddBook(project) || added;
            project = fs.FindNext();
        }
        if (!added) {
            m_controller.reset();
            AppMessageBox(wxString::Format("Cannot open the help file %s.", book), MB_OK | MB_ICONERROR);
            return false;
        }
        m_book = book;
    }
    if (topic.empty() || !m_controller->Display(topic)) m_controller->DisplayContents();

    if (wxWindow* frame = m_controller->GetFrame()) {
        // The viewer is a window of its own: a modal main window must not block it.
        GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
        if (widget && GTK_IS_WINDOW(widget)) {
            GtkWindowGroup* group = gtk_window_group_new();
            gtk_window_group_add_window(group, GTK_WINDOW(widget));
            g_object_unref(group);
        }
        frame->Raise();
    }
    return true;
}

wxString CHelpViewer::GetOpenedPage() const {
    if (!m_controller) return {};
    wxHtmlHelpWindow* window = m_controller->GetHelpWindow();
    if (!window || !window->GetHtmlWindow()) return {};
    return window->GetHtmlWindow()->GetOpenedPage();
}

bool CHelpViewer::IsShown() const {
    wxWindow* frame = m_controller ? m_controller->GetFrame() : nullptr;
    return frame && frame->IsShown();
}

void CHelpViewer::Close() {
    if (!m_controller) return;
    m_controller->Quit();
    m_controller.reset();
    m_book.clear();
}
