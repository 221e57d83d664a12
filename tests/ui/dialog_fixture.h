// The main dialog under the test display, in an application folder of the test's own.
#pragma once

#include <functional>

#include "gui_pump.h"
#include <gtest/gtest.h>
#include <memory>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include "corvane_dlg.h"
#include "folder_edit.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "menu_bar.h"
#include "progress_ctrl_ex.h"
#include "screen_image.h"
#include "seek_slider.h"
#include "static_ex.h"
#include "status_bar_ex.h"
#include "test_support.h"
#include "time_span_ctrl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/propgrid/manager.h>
#include <wx/statline.h>
#include <wx/timer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// What `window` shows on screen (its whole window, frame included), read back from the X server.
wxBitmap CaptureWindow(wxWindow* window);

// Copies the installed data (settings, language files, profiles) into `folder`, and the built help
// book when the build made it.
void InstallAppData(const wxString& folder);

// Runs `action` once on each modal dialog of kind D that opens while it is the newest driver.
// A dialog it has handled is marked: the next one may well take the same address.
template <class D> class CModalDriver : public wxTimer {
  public:
    explicit CModalDriver(std::function<void(D*)> action)
        : m_action(std::move(action)), m_previous(s_newest) {
        s_newest = this;
        Start(20);
    }
    ~CModalDriver() override { s_newest = m_previous; }
    void Notify() override {
        if (s_newest != this) return;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dlg = dynamic_cast<D*>(window);
            if (!dlg || !dlg->IsModal() || dlg->GetClientData()) continue;
            dlg->SetClientData(this);
            ++count;
            // Not from inside the timer: the action may run loops of its own.
            wxTheApp->CallAfter([this, dlg] { m_action(dlg); });
            return;
        }
    }
    int count = 0;

  private:
    static inline CModalDriver* s_newest = nullptr;
    std::function<void(D*)> m_action;
    CModalDriver* m_previous;
};

// Presses a button as its click does: its button event, whatever the pointer does.
inline void Click(wxWindow* button) {
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A real click of the mouse in the middle of a window (a button, say).
void ClickMiddleOf(wxWindow* window);
// Asks a top-level window to close as the window manager does for its close box, Alt+F4 or its
// menu: the WM_DELETE_WINDOW message.
void PressCloseBox(wxWindow* window);
// A real click of the mouse on a row of the list, with Ctrl held when `add` is set.
void ClickRow(CListCtrlEx* list, int row, bool add = false);
// Clicks the list's empty space below its last row.
void ClickBelowRows(CListCtrlEx* list);

// Counts GTK's critical warnings and warnings (a negative width asked of a control, for one), which
// go to standard error only, while it lives; each also fails the test.
class ScopedGtkWarningCount {
public:
    ScopedGtkWarningCount();
    ~ScopedGtkWarningCount();
    ScopedGtkWarningCount(const ScopedGtkWarningCount&) = delete;
    ScopedGtkWarningCount& operator=(const ScopedGtkWarningCount&) = delete;
    int Count() const { return m_count; }

private:
    int m_count = 0;
    unsigned m_handler = 0, m_gtkHandler = 0;
};

class MainDialogTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program's state as the application does before it runs the dialog.
    void StartApplication();
    // Builds and shows the dialog at a client size (non-modally, so the test can drive it).
    CCorvaneDlg* OpenDialog(const wxSize& client = wxSize(800, 600));
    void CloseDialog();
    // Sets the client size and lets the layout settle.
    void Resize(const wxSize& client);
    // Links the build's encoder program into the application folder, for probes and runs.
    void UseRealEncoder();

    // Adds a task for `path` as the adding of files does: record, id, map, row, counters.
    int AddTask(const wxString& path, const wxString& outPath = wxString());

    // Types `folder` into Destination and leaves the field with Tab, as a user chooses where the
    // converted files go.
    void TypeDestination(const wxString& folder);

    // Clicks row `row` of the task list with the mouse, holding Ctrl when `add` is set.
    void ClickRow(int row, bool add = false);
    // Selects `rows` of the task list and no other, without the mouse.
    void SelectOnly(const std::vector<int>& rows);

    // Opens popup `pos` of the menu bar and runs `action` while it is open; false when it never
    // opened.
    bool OpenMenuWith(int pos, std::function<void(wxMenu*)> action);
    // Opens popup `pos` of the menu bar as a user does, with a click on its title when `mouse` is
    // set and else with Alt and `accel`, and types `keys` into it once it is open (its own loop
    // runs then); true when it opened and has closed again. The focus goes to the task list first
    // unless `keepFocus` is set.
    bool ChooseFromPopup(int pos, char accel, bool mouse, const std::string& keys, bool keepFocus = false);
    // Asks for the context menu at `screen` and runs `action` while it is open; false when no
    // menu was shown.
    bool ContextMenuWith(const wxPoint& screen, std::function<void(wxMenu*)> action);
    // The item labels of a menu (separators as "-"), submenus not entered.
    static std::vector<wxString> Labels(wxMenu* menu);

    // Texts of the window that follow the language: a snapshot to compare before and after.
    std::vector<wxString> VisibleTexts() const;

    TempDir m_dir;
    std::unique_ptr<ScopedAppFolder> m_folder;
    std::unique_ptr<ScopedMessageBoxAnswerer> m_answers;
    CCorvaneDlg* m_dlg = nullptr;
    std::function<void(wxMenu*)> m_whileOpen;
};
