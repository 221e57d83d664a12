// wx message dialogs, CallAfter-based synchronous calls into the user-interface thread and the GTK
// start settings.
#include "ui_services_wx.h"

#include "msgbox.h"
#include "uithread.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/window.h>

namespace {

// Whether PrepareGtkStart put GDK_GL into the environment.
bool g_bGdkGlSetHere = false;

void InvokeOnUiThread(const std::function<void()>& fn) {
    if (wxThread::IsMain() || !wxTheApp) {
        fn();
        return;
    }
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    wxTheApp->CallAfter([&fn, &done] {
        try {
            fn();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    finished.get();
}

// Room kept beside the dialog's own height for the window manager's title bar and borders.
constexpr int kWindowFrameAllowance = 48;
// The least height the texts of a message box keep when it is cut down to the work area.
constexpr int kMinTextHeight = 80;

// The work area (the screen less the desktop's panels) of the monitor the dialog will show on:
// its parent's, or the primary one.
GdkRectangle MessageDialogWorkArea(GtkWidget* dialog) {
    GdkDisplay* display = gtk_widget_get_display(dialog);
    GdkMonitor* monitor = nullptr;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    if (GdkWindow* parentWindow = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr)
        monitor = gdk_display_get_monitor_at_window(display, parentWindow);
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// A text too tall for the screen would put the box's buttons below it: the texts then scroll
// inside the box, which keeps to the work area's height with its buttons on the screen.
void FitMessageDialogToWorkArea(GtkWidget* dialog, GtkWidget* area) {
    const GdkRectangle work = MessageDialogWorkArea(dialog);
    if (work.height <= 0) return;
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(dialog, nullptr, &natural);
    const int excess = natural.height + kWindowFrameAllowance - work.height;
    if (excess <= 0) return;
    int areaWidth = 0, areaHeight = 0, ignored = 0;
    gtk_widget_get_preferred_width(area, &ignored, &areaWidth);
    gtk_widget_get_preferred_height_for_width(area, areaWidth, &ignored, &areaHeight);
    const int room = std::max(areaHeight - excess, kMinTextHeight);

    GtkWidget* texts = gtk_box_new(GTK_ORIENTATION_VERTICAL, gtk_box_get_spacing(GTK_BOX(area)));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child; child = child->next) {
        GtkWidget* widget = GTK_WIDGET(child->data);
        g_object_ref(widget);
        gtk_container_remove(GTK_CONTAINER(area), widget);
        gtk_box_pack_start(GTK_BOX(texts), widget, FALSE, FALSE, 0);
        g_object_unref(widget);
    }
    g_list_free(children);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scrolled), TRUE);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scrolled), room);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scrolled), room);
    gtk_container_add(GTK_CONTAINER(scrolled), texts);
    gtk_box_pack_start(GTK_BOX(area), scrolled, TRUE, TRUE, 0);
    gtk_widget_show(texts);
    gtk_widget_show(gtk_bin_get_child(GTK_BIN(scrolled)));
    gtk_widget_show(scrolled);

    // GTK would place the box by the height it had before: it is placed here, over its parent
    // (or in the middle of the work area) and inside the work area.
    GtkRequisition fitted{};
    gtk_widget_get_preferred_size(dialog, nullptr, &fitted);
    GdkRectangle over = work;
    GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    if (GdkWindow* parentWindow = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr)
        gdk_window_get_frame_extents(parentWindow, &over);
    const int x = std::clamp(over.x + (over.width - fitted.width) / 2, work.x,
                             std::max(work.x, work.x + work.width - fitted.width));
    const int y = std::clamp(over.y + (over.height - fitted.height) / 2, work.y,
                             std::max(work.y, work.y + work.height - fitted.height - kWindowFrameAllowance));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(dialog), x, y);
}

// GTK's message dialog wraps its texts at word ends only, so a long path without a blank makes the
// box as wide as the path (wider than the screen); its labels may break inside such a word too.
// A box whose texts are taller than the screen scrolls them.
gboolean FitMessageDialogTexts(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    GObject* shown = static_cast<GObject*>(g_value_get_object(&params[0]));
    if (!shown || !GTK_IS_MESSAGE_DIALOG(shown)) return TRUE;
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(shown));
    if (!area || !GTK_IS_BOX(area)) return TRUE;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* child = children; child; child = child->next) {
        if (!GTK_IS_LABEL(child->data)) continue;
        GtkLabel* label = GTK_LABEL(child->data);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        // The label keeps the layout it made with the old mode until its wrapping is switched.
        gtk_label_set_line_wrap(label, FALSE);
        gtk_label_set_line_wrap(label, TRUE);
    }
    g_list_free(children);
    FitMessageDialogToWorkArea(GTK_WIDGET(shown), area);
    return TRUE; // stays for every message box
}

void FitMessageBoxesToScreen() {
    static bool installed = false;
    if (installed) return;
    // Every message dialog passes "show" as it comes up; GTK lays it out again at the wrapped width.
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, FitMessageDialogTexts, nullptr,
                               nullptr);
    installed = true;
}

int ShowWxMessageBox(const wxString& text, const wxString& caption, unsigned style) {
    long wxStyle = 0;
    switch (style & 0xF) {
    case MB_OKCANCEL: wxStyle = wxOK | wxCANCEL; break;
    case MB_YESNO: wxStyle = wxYES_NO; break;
    case MB_YESNOCANCEL: wxStyle = wxYES_NO | wxCANCEL; break;
    default: wxStyle = wxOK; break;
    }
    switch (style & 0xF0) {
    case MB_ICONERROR: wxStyle |= wxICON_ERROR; break;
    case MB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
    case MB_ICONWARNING: wxStyle |= wxICON_WARNING; break;
    case MB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
    default: break;
    }
    int answer = IDOK;
    RunOnUiThread([&] {
        wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        wxMessageDialog dialog(parent, text, caption, wxStyle);
        switch (dialog.ShowModal()) {
        case wxID_OK: answer = IDOK; break;
        case wxID_YES: answer = IDYES; break;
        case wxID_NO: answer = IDNO; break;
        default: answer = IDCANCEL; break;
        }
    });
    return answer;
}

void WaitDispatching(const std::function<bool()>& done) {
    if (!wxThread::IsMain() || !wxTheApp) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return;
    }
    DispatchUntil(done);
}

} // namespace

void InstallWxUiServices() {
    SetUiInvoker(InvokeOnUiThread);
    SetUiWaiter(WaitDispatching);
    SetMessageBoxHandler(ShowWxMessageBox);
    FitMessageBoxesToScreen();
}

void DispatchUntil(const std::function<bool()>& done) {
    for (;;) {
        // When this wait itself runs inside a yield, a nested yield dispatches nothing, so pending
        // calls (a worker's CallAfter) are run here first.
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (done()) return;
        // Full dispatch: CallAfter events are not in the UI category that YieldFor would take.
        if (wxTheApp) wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

unsigned long GetX11WindowId(wxWindow* window) {
    if (!window) return 0;
    GtkWidget* widget = static_cast<GtkWidget*>(window->GetHandle());
    GdkWindow* gdkWindow = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!gdkWindow || !GDK_IS_X11_WINDOW(gdkWindow)) return 0;
    return gdk_x11_window_get_xid(gdkWindow);
}

void PrepareGtkStart() {
    gdk_set_allowed_backends("x11");
    // GDK on X11 probes OpenGL (GLX) while it opens the display, only to pick visuals for GL
    // drawing, which nothing here does (the window uses Cairo, the preview X11 images). Without a
    // GPU driver that loads Mesa's software rasteriser and LLVM: about 55 MiB resident and a third
    // of a second before the window shows. GDK reads the switch once, while GTK starts.
    if (!std::getenv("GDK_GL")) {
        setenv("GDK_GL", "disable", 0);
        g_bGdkGlSetHere = true;
    }
}

void EndGtkStart() {
    if (g_bGdkGlSetHere) unsetenv("GDK_GL");
    g_bGdkGlSetHere = false;
}
