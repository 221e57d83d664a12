// Small screens (1024 x 600 and 800 x 600, the suite's displays): the main window at its first
// start, every dialog and message box open inside the screen's work area, with their buttons on it.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "convert_info_dlg.h"
#include "startup.h"
#include "test_media.h"
#include "work_area.h"

#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/timer.h>

namespace {
// Where a modal dialog and its shown buttons lay when it was up.
struct OpenedDialog {
    wxRect rect;
    std::vector<wxRect> buttons;
};

// Notes each modal dialog that comes on screen while it lives, then closes it.
class CModalRecorder : public wxTimer {
  public:
    CModalRecorder() { Start(20); }
    void Notify() override {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<wxDialog*>(window);
            if (!dlg || !dlg->IsModal() || !dlg->IsShownOnScreen() || dlg->GetClientData()) continue;
            // The window manager places a window after it maps: the place it settles at counts.
            if (++m_shownTicks < 6) continue;
            m_shownTicks = 0;
            dlg->SetClientData(this);
            OpenedDialog seen{dlg->GetScreenRect(), {}};
            for (wxWindow* child : dlg->GetChildren())
                if (dynamic_cast<wxButton*>(child) && child->IsShown()) seen.buttons.push_back(child->GetScreenRect());
            opened.push_back(seen);
            wxTheApp->CallAfter([dlg] { dlg->EndModal(wxID_CANCEL); });
        }
    }
    std::vector<OpenedDialog> opened;

  private:
    int m_shownTicks = 0;
};

// A message box as GTK showed it once it had settled: its frame, its OK button and its text.
struct ShownMessageBox {
    wxRect frame, ok;
    wxString text;
};

// Notes the first message box that comes on screen while it lives, then answers it with OK.
class CMessageBoxRecorder : public wxTimer {
  public:
    CMessageBoxRecorder() { Start(50); }
    void Notify() override {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item && !shown; item = item->next) {
            GtkWidget* box = GTK_WIDGET(item->data);
            if (!GTK_IS_MESSAGE_DIALOG(box) || !gtk_widget_get_mapped(box)) continue;
            // GTK lays the box out again once it is up: the place it settles at counts.
            if (++m_mappedTicks < 6) break;
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gtk_widget_get_window(box), &frame);
            seen.frame = wxRect(frame.x, frame.y, frame.width, frame.height);
            if (GtkWidget* ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK)) {
                int x = 0, y = 0, originX = 0, originY = 0;
                gtk_widget_translate_coordinates(ok, box, 0, 0, &x, &y);
                gdk_window_get_origin(gtk_widget_get_window(box), &originX, &originY);
                seen.ok = wxRect(originX + x, originY + y, gtk_widget_get_allocated_width(ok),
                                 gtk_widget_get_allocated_height(ok));
            }
            gchar* text = nullptr;
            g_object_get(box, "text", &text, nullptr);
            seen.text = wxString::FromUTF8(text ? text : "");
            g_free(text);
            shown = true;
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        }
        g_list_free(windows);
    }
    bool shown = false;
    ShownMessageBox seen;

  private:
    int m_mappedTicks = 0;
};

// Runs `show`, which brings up one real message box, and notes it.
ShownMessageBox RealMessageBox(const std::function<void()>& show) {
    CMessageBoxRecorder recorder;
    show();
    EXPECT_TRUE(PumpUntil([&] { return recorder.shown; }, 60000));
    PumpFor(50);
    return recorder.seen;
}
} // namespace

TEST_F(MainDialogTest, MessageBoxesOfManyOrLongNamesFitTheScreenWithTheirButton) {
    OpenDialog();
    const wxRect area = GetWorkArea(m_dlg);
    ASSERT_LE(area.height, 600);
    // Real message boxes, as the program shows them.
    m_answers.reset();
    struct Case {
        const char* name;
        std::function<void()> show;
        std::vector<const char*> mustHold;
    } cases[] = {
        {"100 command-line names that are not UTF-8",
         [] {
             std::vector<std::string> bytes{"Corvane"};
             for (int i = 0; i < 100; ++i)
                 bytes.push_back("/home/user/Videos/holiday " + std::to_string(i) + " caf\xE9 \xFF.avi");
             std::vector<char*> argv;
             for (std::string& arg : bytes) argv.push_back(arg.data());
             std::vector<wxString> args, unreadable;
             DecodeProgramArguments(static_cast<int>(argv.size()), argv.data(), &args, &unreadable);
             // As the start shows it.
             AppMessageBox(UnreadableNamesMessage(unreadable), MB_OK | MB_ICONWARNING);
         },
         {"holiday 0 caf\\xE9 \\xFF.avi", "holiday 7 caf", "And 92 more files."}},
        {"a drop of 12 long names that are not UTF-8",
         [this] {
             std::string uris;
             for (int i = 0; i < 12; ++i) {
                 const std::string name = "/home/user/Videos/" + std::string(150, 'a' + i) + "\xFF" + std::string(60, 'z') + ".avi";
                 gchar* uri = g_filename_to_uri(name.c_str(), nullptr, nullptr);
                 uris += std::string(uri) + "\r\n";
                 g_free(uri);
             }
             auto* target = dynamic_cast<wxFileDropTarget*>(m_dlg->GetDropTarget());
             auto* data = dynamic_cast<wxFileDataObject*>(target->GetDataObject());
             data->SetData(wxDataFormat(wxDF_FILENAME), uris.size() + 1, uris.c_str());
             target->OnDropFiles(10, 10, data->GetFilenames());
         },
         {"zzzz.avi", "And 4 more files."}},
        {"any message taller than the screen",
         [] {
             wxString text = "Many lines:";
             for (int i = 0; i < 200; ++i) text += wxString::Format("\nline %d", i);
             AppMessageBox(text, MB_OK);
         },
         {"line 199"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShownMessageBox box = RealMessageBox(c.show);
        for (const char* part : c.mustHold)
            EXPECT_TRUE(box.text.Contains(wxString::FromUTF8(part))) << part << "\n" << box.text;
        EXPECT_TRUE(area.Contains(box.frame)) << box.frame.y << " + " << box.frame.height;
        EXPECT_FALSE(box.ok.IsEmpty());
        EXPECT_TRUE(area.Contains(box.ok)) << box.ok.GetBottom();
    }
    m_answers = std::make_unique<ScopedMessageBoxAnswerer>();
}

TEST_F(MainDialogTest, EveryWindowOpensInsideTheWorkAreaOfASmallScreen) {
    UseRealEncoder();
    const wxString clip = m_dir / "clip.avi";
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), ClipOptions(), &error)) << error;

    // The main window at its first start, placed and sized by itself; neither it nor a dialog
    // prints a GTK warning (a negative width asked of a control).
    ScopedGtkWarningCount warnings;
    StartApplication();
    m_dlg = new CCorvaneDlg(nullptr);
    ASSERT_TRUE(m_dlg->CreateDialog());
    m_dlg->Show();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->IsShownOnScreen(); }));
    PumpFor(100);
    const wxRect area = GetWorkArea(m_dlg);
    ASSERT_EQ(area.height, 600);
    EXPECT_TRUE(area.Contains(m_dlg->GetScreenRect())) << m_dlg->GetScreenRect().height;
    for (wxWindow* bottom : {static_cast<wxWindow*>(m_dlg->m_btnStopConvert), static_cast<wxWindow*>(m_dlg->m_wndStatusBar)})
        EXPECT_TRUE(area.Contains(bottom->GetScreenRect())) << bottom->GetScreenRect().GetBottom();

    AddTask(clip);
    SelectOnly({0});
    struct Way {
        const char* name;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"Task Info (Personal Set)", [&] { ClickMiddleOf(m_dlg->m_btnTaskInfo); }},
        {"Detail", [&] { ClickMiddleOf(m_dlg->m_btnDetail); }},
        {"Property", [&] { ClickMiddleOf(m_dlg->m_btnProperty); }},
        {"About", [&] { m_dlg->GetCommandRouter()->Execute(ID_HELP_ABOUT); }},
        {"Options", [&] { m_dlg->GetCommandRouter()->Execute(ID_OPTIONS); }},
        {"Convert Info", [] { CConvertInfoDlg(nullptr).DoModal(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CModalRecorder recorder;
        way.open();
        PumpUntil([&] { return !recorder.opened.empty(); });
        PumpFor(100);
        ASSERT_EQ(recorder.opened.size(), 1u);
        const OpenedDialog& seen = recorder.opened.front();
        EXPECT_TRUE(area.Contains(seen.rect)) << seen.rect.y << " + " << seen.rect.height;
        EXPECT_FALSE(seen.buttons.empty());
        for (const wxRect& button : seen.buttons) {
            EXPECT_TRUE(area.Contains(button)) << button.GetBottom();
            EXPECT_TRUE(seen.rect.Contains(button)) << button.GetBottom();
        }
    }
}
