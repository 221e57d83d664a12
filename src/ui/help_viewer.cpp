// The help viewer on wx's HTML help, reading the book from its zip archive.
#include "help_viewer.h"

#include "msgbox.h"
#include "paths.h"
#include "work_area.h"

#include <gtk/gtk.h>
#include <wx/filesys.h>
#include <wx/fs_zip.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/toplevel.h>

namespace {
// Marks the GTK window that leads window groups of its own.
constexpr const char* kOwnGroupsKey = "corvane-help-groups";

// The window leading groups of its own that `window` stands over through its transient parents.
GtkWindow* GroupLeaderOver(GtkWindow* window) {
    for (GtkWindow* parent = gtk_window_get_transient_for(window); parent;
         parent = gtk_window_get_transient_for(parent)) {
        if (g_object_get_data(G_OBJECT(parent), kOwnGroupsKey)) return parent;
    }
    return nullptr;
}

// Puts a realised `window` into the GTK and X window groups that `leader` leads; before it maps,
// so the window manager reads the group from its first showing.
void JoinWindowGroups(GtkWindow* window, GtkWindow* leader) {
    gtk_window_group_add_window(gtk_window_get_group(leader), window);
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    GdkWindow* lead = gtk_widget_get_window(GTK_WIDGET(leader));
    if (own && lead) gdk_window_set_group(own, lead);
}

// A window that the help window opens (the progress of a search, its options, a choice of topics)
// shows over it in its groups: in the program's default groups the window manager would raise the
// modal main window over it and over the help window with it. Realised is not yet mapped: the
// window manager reads the group when the window maps.
gboolean JoinHelpGroupsOnRealize(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    GObject* realized = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!realized || !GTK_IS_WINDOW(realized) || g_object_get_data(realized, kOwnGroupsKey)) return TRUE;
    if (gtk_window_get_window_type(GTK_WINDOW(realized)) != GTK_WINDOW_TOPLEVEL) return TRUE;
    if (GtkWindow* leader = GroupLeaderOver(GTK_WINDOW(realized))) JoinWindowGroups(GTK_WINDOW(realized), leader);
    return TRUE; // stays for every window
}

// Window managers keep a modal window without a parent above every window of its window group,
// and GTK confines input to the window group of a modal window. The modal main window belongs to
// the program's default groups; the help window leads groups of its own, set before it maps, so
// it can come up in front and be used beside the main window, and so do the windows it opens.
void LeadOwnWindowGroups(wxWindow* frame) {
    GtkWidget* widget = static_cast<GtkWidget*>(frame->GetHandle());
    if (!widget || !GTK_IS_WINDOW(widget)) return;
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, GTK_WINDOW(widget));
    g_object_unref(group);
    g_object_set_data(G_OBJECT(widget), kOwnGroupsKey, widget);
    gtk_widget_realize(widget);
    if (GdkWindow* window = gtk_widget_get_window(widget)) gdk_window_set_group(window, window);

    static bool hooked = false;
    if (!hooked) {
        g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, JoinHelpGroupsOnRealize,
                                   nullptr, nullptr);
        hooked = true;
    }
}

void EnsureZipHandler() {
    static bool added = false;
    if (added) return;
    wxFileSystem::AddHandler(new wxZipFSHandler);
    added = true;
}
} // namespace

class CHelpController : public wxHtmlHelpController {
  public:
    CHelpController() : wxHtmlHelpController(wxHF_DEFAULT_STYLE) {}

    // Shows `topic`, or the contents when the book lacks it; a window opening now opens centred
    // over `over`. wx's own Display, while a modal window is up, grabs the input for the help
    // window in a loop of its own that returns only when the help window closes; its own window
    // groups make that needless here.
    void ShowTopic(const wxString& topic, const wxWindow* over) {
        m_pOver = over;
        CreateHelpWindow();
        m_pOver = nullptr;
        if (!m_helpWindow) return;
        if (topic.empty() || !m_helpWindow->Display(topic)) m_helpWindow->DisplayContents();
    }

  protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        if (!frame) return frame;
        LeadOwnWindowGroups(frame);
        // wx lets the close box, Alt+F4 and the window manager's close reach a frame while a
        // modal window is up only when it is marked as a dialog; the help window lives beside the
        // modal main window and must close like any window.
        frame->SetExtraStyle(frame->GetExtraStyle() | wxTOPLEVEL_EX_DIALOG);
        // It opens over the window it helps with, not where the window manager finds room.
        if (m_pOver) frame->Move(CentredOver(frame->GetSize(), m_pOver));
        // Escape closes it, as it closes the dialogs.
        frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE)
                frame->Close();
            else
                event.Skip();
        });
        return frame;
    }

  private:
    const wxWindow* m_pOver = nullptr;
};

CHelpViewer::CHelpViewer() = default;

CHelpViewer::~CHelpViewer() { Close(); }

bool CHelpViewer::DisplayTopic(const wxString& address, const wxWindow* over) {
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
        m_controller = std::make_unique<CHelpController>();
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
    m_controller->ShowTopic(topic, over);

    if (wxWindow* frame = m_controller->GetFrame()) {
        // Shown again while it was behind, minimised or already up: it comes to the front.
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(frame); top && top->IsIconized()) top->Iconize(false);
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

wxHtmlHelpController* CHelpViewer::GetController() const { return m_controller.get(); }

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
