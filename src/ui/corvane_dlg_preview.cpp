// The main dialog's preview pane: playing a task's input or converted file, pause and stop, the
// position timer and the end of a file, seeking with the slider, the trim that Set Start and Set Stop
// store into the current task, and showing or hiding the pane.
//
// After a start (600 ms) and after a seek (400 ms) the player needs a moment before the position it
// reports is settled. The window does not sleep through it: what follows the wait runs from a
// one-shot timer, and until then the position timer leaves the display alone, so the label and the
// thumb never show an unsettled position while repaint and input go on.
#include "corvane_dlg.h"

#include "command_ids.h"
#include "image_button.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "seek_slider.h"
#include "startup.h"
#include "static_ex.h"
#include "status_bar_ex.h"
#include "task_item.h"
#include "time_span_ctrl.h"
#include "ui_services_wx.h"
#include "utils.h"

#include <gtk/gtk.h>
#include <mutex>
#include <vector>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

namespace {
constexpr int kPreviewTimerId = 1;
constexpr int kSettleTimerId = 2;
constexpr int kStartSettleMs = 600;
constexpr int kSeekSettleMs = 400;
constexpr int kSettlePollMs = 100;
constexpr int kSettleLimitMs = 5000;
constexpr int kTimerPeriodMs = 500;
// A task path (999 characters) fits whole in UTF-8 whatever letters it holds: at most four bytes
// each, and the terminating zero.
constexpr size_t kPlayerPathBytes = 4096;

wxString TimeText(int position, int length) {
    int whole = 0, h = 0, m = 0, s = 0, lh = 0, lm = 0, ls = 0;
    SecondsToHMS(static_cast<float>(position), &whole, &h, &m, &s);
    SecondsToHMS(static_cast<float>(length), &whole, &lh, &lm, &ls);
    return wxString::Format("%02d:%02d:%02d / %02d:%02d:%02d", h, m, s, lh, lm, ls);
}

// The path as the library takes it, in a zero-filled buffer: empty when it cannot be converted.
std::vector<char> PlayerPath(const wxString& path) {
    std::vector<char> buffer(kPlayerPathBytes, 0);
    WideToOem(path.wc_str(), buffer.data(), buffer.size());
    return buffer;
}

// The player's position and length in seconds; each stays -1 when the player cannot tell.
void ReadPlayerPosition(CPreviewPlayer& player, int* position, int* length) {
    try {
        player.player_getpos(position, length);
    } catch (...) {
    }
}

// What the status bar says of a file the player cannot play.
wxString UnplayableText(const wxString& path) {
    return FormatStrings(g_SystemSettings.m_LangTable.Lookup("@300"), {wxFileName(path).GetFullName()});
}

// The preview surface's X window; the surface gets one even while the pane is hidden.
unsigned long SurfaceWindow(wxWindow* surface) {
    if (auto* widget = static_cast<GtkWidget*>(surface->GetHandle())) gtk_widget_realize(widget);
    return GetX11WindowId(surface);
}
} // namespace

void CCorvaneDlg::BindPreviewHandlers() {
    m_tmPreview.SetOwner(this, kPreviewTimerId);
    m_tmSettle.SetOwner(this, kSettleTimerId);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent& event) {
            OnTimer();
            event.Skip();
        },
        kPreviewTimerId);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { OnPreviewSettled(); }, kSettleTimerId);
    // While a file with a picture plays or is paused the picture is the player's: a repaint of the
    // surface must not put the idle picture over a paused frame, so the player draws its frame
    // again instead. A file without a picture, or one the player could not open, leaves the idle
    // picture, also over what a menu or a window drew there. Bound after the surface's own painter,
    // this runs first.
    m_wndPreview->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        if (!m_bPlayerLoaded || !IsPreviewActive() || PlayerStatus() != CPreviewPlayer::kStatusPicture) {
            event.Skip();
            return;
        }
        wxPaintDC dc(m_wndPreview);
        CallAfter([this] { ResizePreview(); });
    });
    m_wndSeekSlider->Bind(EVT_SLIDER_RELEASED_CAPTURE, [this](wxCommandEvent& event) {
        OnReleasedCaptureSlider();
        event.Skip();
    });
    // A key that moves the thumb seeks the picture there as a release of the mouse does, so the
    // picture, the thumb and a trim set from the thumb agree. Bound after the slider's own key
    // handling, this runs first: the seek follows once the slider has moved.
    m_wndSeekSlider->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        event.Skip();
        const int before = m_wndSeekSlider->GetPos();
        CallAfter([this, before] {
            if (m_wndSeekSlider->GetPos() != before) OnReleasedCaptureSlider();
        });
    });
    for (int id : {1078, 1007}) {
        if (wxWindow* edit = GetDlgItem(id)) {
            edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
                OnKillfocusTimeEdit();
                event.Skip();
            });
        }
    }
}

void CCorvaneDlg::AfterPreviewSettles(int ms, std::function<void()> then) {
    m_afterSettle.push_back(std::move(then));
    m_nSettleExtraMs = 0;
    // Every waiting step waits at least as long as it asked for.
    m_tmSettle.StartOnce(ms);
}

void CCorvaneDlg::OnPreviewSettled() {
    // What waits would move the thumb from under a pointer dragging it, or let it follow the
    // player again: it waits until the thumb is released.
    if (m_wndSeekSlider->IsDragging()) {
        m_tmSettle.StartOnce(kSettlePollMs);
        return;
    }
    // A busy machine or a slow disk may need longer than the usual wait: the steps wait on until
    // the player answers or gives the file up. While the file is still opening they wait as long
    // as the player does (it gives up a file that stops progressing); once it is open, a file
    // that carries no times never answers, so that wait has a limit.
    if (!PlayerAnswers()) {
        const int status = PlayerStatus();
        const bool opening = status == CPreviewPlayer::kStatusOpening;
        if (status != CPreviewPlayer::kStatusFailed && (opening || m_nSettleExtraMs < kSettleLimitMs)) {
            if (!opening) m_nSettleExtraMs += kSettlePollMs;
            m_tmSettle.StartOnce(kSettlePollMs);
            return;
        }
    }
    RunPreviewSettleSteps();
}

void CCorvaneDlg::RunPreviewSettleSteps() {
    m_tmSettle.Stop();
    std::vector<std::function<void()>> steps;
    steps.swap(m_afterSettle);
    for (auto& step : steps)
        step();
}

bool CCorvaneDlg::PlayerAnswers() {
    if (!m_bPlayerLoaded) return true;
    int position = -1, length = -1;
    try {
        m_Player.player_getpos(&position, &length);
    } catch (...) {
        return true;
    }
    return position >= 0 && length >= 0;
}

int CCorvaneDlg::PlayerStatus() {
    if (!m_bPlayerLoaded) return CPreviewPlayer::kStatusIdle;
    int status = CPreviewPlayer::kStatusIdle;
    try {
        m_Player.player_getstatus(&status);
    } catch (...) {
    }
    return status;
}

void CCorvaneDlg::FollowPlayerStatus() {
    if (!IsPreviewActive()) return;
    const int status = PlayerStatus();
    const bool changed = status != m_nSeenPlayerStatus;
    m_nSeenPlayerStatus = status;
    // The player also gives up a file that stops progressing while it opens (a demuxer waiting
    // for ever on a damaged file); however long a slow open takes, it is not given up here.
    if (status == CPreviewPlayer::kStatusFailed) {
        StopUnplayableFile();
    } else if (status == CPreviewPlayer::kStatusSound && changed) {
        // The video sink clears the surface to black as the file opens, and nothing draws into it
        // after that: the idle picture goes back on, over the previous file's frame too.
        m_wndPreview->Refresh(true);
    }
}

void CCorvaneDlg::StopUnplayableFile() {
    CancelPreviewSettle();
    try {
        m_Player.player_stop();
    } catch (...) {
    }
    m_nPreviewState = kPreviewStopped;
    m_nPreviewTaskId = m_nPlayerTaskId = kNoTask;
    // Nothing of the file before stays: no length, no thumb, no frame.
    ShowPreviewTime(0, 0);
    m_wndSeekSlider->SetPos(0);
    m_wndSeekSlider->Refresh();
    m_wndPreview->Refresh(true);
    m_wndStatusBar->SetPaneText(kMessagePane, UnplayableText(m_strPlayerFile), true);
}

void CCorvaneDlg::CancelPreviewSettle() {
    m_tmSettle.Stop();
    m_afterSettle.clear();
}

bool CCorvaneDlg::IsPreviewSettling() const {
    return m_tmSettle.IsRunning();
}

void CCorvaneDlg::ResizePreview() {
    if (!m_bPlayerLoaded) return;
    try {
        m_Player.player_resize(SurfaceWindow(m_wndPreview));
    } catch (...) {
    }
}

void CCorvaneDlg::ShowPreviewTime(int position, int length) {
    m_stcTime->SetLabel(TimeText(position, length));
}

void CCorvaneDlg::StopPreviewForDestroy() {
    CancelPreviewSettle();
    m_tmPreview.Stop();
    // The player must not draw into the surface once its window is gone.
    if (m_bPlayerLoaded && IsPreviewActive()) {
        try {
            m_Player.player_stop();
        } catch (...) {
        }
    }
}

// ---- Playback ----

void CCorvaneDlg::InitPlayer() {
    m_bPlayerLoaded = m_Player.Bind() ? 1 : 0;
    bool playerReady = false;
    if (m_bPlayerLoaded) {
        try {
            // The player draws into the surface's own X window; without one it has nowhere to draw.
            if (const unsigned long window = SurfaceWindow(m_wndPreview)) {
                m_Player.player_init(window);
                m_nPreviewState = kPreviewReady;
                playerReady = true;
            }
        } catch (...) {
        }
    }
    if (!playerReady) AppMessageBox("Error! init player_init!", MB_OK);
}

void CCorvaneDlg::StartPlayerFile(const wxString& path, int taskId) {
    // The surface is handed over every time: the library may not have been given it yet.
    m_Player.player_init(SurfaceWindow(m_wndPreview));
    m_Player.player_stop();
    std::vector<char> buffer = PlayerPath(path);
    m_Player.player_start(buffer.data());
    // That the file before could not be played no longer applies: the message pane says what it
    // says when nothing is going on.
    if (m_wndStatusBar->GetPaneText(kMessagePane) == UnplayableText(m_strPlayerFile))
        m_wndStatusBar->SetPaneText(kMessagePane, g_SystemSettings.m_LangTable.Lookup("@106"), true);
    m_strPlayerFile = path;
    m_nPlayerTaskId = taskId;
    // What waited on the file that played before no longer applies.
    CancelPreviewSettle();
    m_nSeenPlayerStatus = CPreviewPlayer::kStatusOpening;
    AfterPreviewSettles(kStartSettleMs, [this] { FollowPlayerStatus(); });
}

void CCorvaneDlg::OnPlayMenu() {
    OnPlay();
}

void CCorvaneDlg::OnPlay() {
    long row = m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) {
        if (m_wndTaskList->GetItemCount() == 0) return;
        row = 0;
        m_wndTaskList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        m_nSelCount = CountSelectedRows();
        UpdateStatusPanes();
    }
    // The task is known by its id from here on: rows may arrive or go while the file opens.
    const int taskId = static_cast<int>(TaskIdOfRow(row));
    std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(taskId));
    if (!task) return;
    int duration = 0;
    wxString path;
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        duration = task->m_nDuration;
        path = task->m_szSrcPath.Get();
    }

    m_wndSeekSlider->SetRange(0, duration, false);
    m_wndSeekSlider->SetPos(0);
    m_wndSeekSlider->Refresh();
    if (!m_bPlayerLoaded) return;

    // Paused, Play resumes the file of the task it plays. Another task's paused file is not
    // resumed in its place, and a Pause pressed while nothing played left nothing to resume: the
    // task's own file starts.
    const bool resume = m_nPreviewState == kPreviewPaused && m_nPlayerTaskId == taskId;
    bool started = false;
    try {
        if (resume) {
            m_Player.player_init(SurfaceWindow(m_wndPreview));
            m_Player.player_pause();
        } else {
            StartPlayerFile(path, taskId);
            m_nPreviewTaskId = taskId;
            m_tmPreview.Start(kTimerPeriodMs);
            started = true;
        }
    } catch (...) {
        AppMessageBox("Error preview,player_start!", MB_OK);
        return;
    }
    m_nPreviewState = kPreviewPlaying;
    if (started) {
        AfterPreviewSettles(kStartSettleMs, [this] { ResizePreview(); });
    } else {
        ResizePreview();
    }
}

void CCorvaneDlg::OnPause() {
    if (CountSelectedRows() == 0 || !m_bPlayerLoaded) return;
    const bool pausing = m_nPreviewState == kPreviewPlaying;
    try {
        if (pausing) m_Player.player_pause();
    } catch (...) {
        AppMessageBox("Error preview,player_pause!", MB_OK);
        return;
    }
    if (m_nPreviewState != kPreviewNoPlayer) m_nPreviewState = kPreviewPaused;
    if (!pausing) return;
    // The thumb and the label, which the timer left at an earlier tick, take the second the player
    // reports once the pause has settled, so that a trim set from the thumb is that second.
    AfterPreviewSettles(kSeekSettleMs, [this] {
        int position = -1, length = -1;
        ReadPlayerPosition(m_Player, &position, &length);
        if (m_nPreviewState != kPreviewPaused || position < 0 || length < 0) return;
        m_wndSeekSlider->SetPos(position);
        m_wndSeekSlider->Refresh();
        ShowPreviewTime(position, length);
    });
}

void CCorvaneDlg::OnStop() {
    if (!m_bPlayerLoaded || !IsPreviewActive()) return;
    CancelPreviewSettle();
    int position = -1, length = -1;
    try {
        m_Player.player_getpos(&position, &length);
        m_Player.player_seek(0);
        m_Player.player_stop();
        m_nPreviewState = kPreviewStopped;
        // The surface goes back to the idle picture: no task's picture is shown.
        m_nPreviewTaskId = m_nPlayerTaskId = kNoTask;
    } catch (...) {
        AppMessageBox("Error preview,player_pause!", MB_OK);
        return;
    }
    if (position < 0 || length < 0) return;
    ShowPreviewTime(0, length);
    m_wndSeekSlider->SetPos(0);
    m_wndSeekSlider->Refresh();
    m_wndPreview->Refresh(true);
}

void CCorvaneDlg::OnTimer() {
    if (m_nPreviewState != kPreviewPlaying || !m_bPlayerLoaded || IsPreviewSettling()) return;
    // What the file holds may be known only now, and it may also turn out unplayable after it
    // began (damaged further on).
    FollowPlayerStatus();
    if (m_nPreviewState != kPreviewPlaying) return;
    try {
        int position = -1, length = -1;
        m_Player.player_getpos(&position, &length);
        if (position < 0 || length < 0) return;
        ShowPreviewTime(position, length);
        // At the end the file starts again from its beginning.
        if (position == length) m_Player.player_seek(0);
        if (m_wndSeekSlider->m_bFollow) m_wndSeekSlider->SetPos(position);
    } catch (...) {
    }
}

void CCorvaneDlg::OnPlayConvertedFile() {
    for (long row = m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_wndTaskList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        const int taskId = static_cast<int>(TaskIdOfRow(row));
        std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(taskId));
        if (!task) continue;
        m_wndSeekSlider->SetPos(0);
        if (!m_bPlayerLoaded) continue;
        wxString path;
        {
            std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
            path = task->m_szOutPath.Get();
        }
        try {
            StartPlayerFile(path, taskId);
            m_nPreviewTaskId = kNoTask;
            m_nPreviewState = kPreviewPlaying;
        } catch (...) {
            AppMessageBox("Error preview,player_start!", MB_OK);
            continue;
        }
        AfterPreviewSettles(kStartSettleMs, [this] {
            int position = -1, length = -1;
            ReadPlayerPosition(m_Player, &position, &length);
            if (length > 0) m_wndSeekSlider->SetRange(0, length, false);
            m_tmPreview.Start(kTimerPeriodMs);
        });
    }
}

void CCorvaneDlg::OnUpdatePlayConvertedFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsLastSelectedRowCompleted());
}

// ---- Seeking and trimming ----

void CCorvaneDlg::OnReleasedCaptureSlider() {
    if (!m_bPlayerLoaded || !IsPreviewActive()) return;
    int position = -1, length = -1;
    try {
        m_Player.player_getpos(&position, &length);
    } catch (...) {
        return;
    }
    // What waited on the pause or the seek before (a Set pressed since, which takes the second
    // shown then) is done before this seek moves the picture on: paused, the player already reports
    // the whole second it settles on.
    if (m_nPreviewState == kPreviewPaused && IsPreviewSettling()) {
        const int moved = m_wndSeekSlider->GetPos();
        RunPreviewSettleSteps();
        m_wndSeekSlider->SetPos(moved);
    }
    m_wndSeekSlider->m_bFollow = 0;
    const int thumb = m_wndSeekSlider->GetPos();
    const int maximum = m_wndSeekSlider->GetRangeMax();
    // A file not probed yet has a range of 0 to 0: there is no fraction to seek to.
    if (maximum > 0) m_Player.player_seek(static_cast<int>(double(thumb) / maximum * 100.0));
    AfterPreviewSettles(kSeekSettleMs, [this, thumb, length] {
        if (thumb < 0 || length < 0) return;
        // A whole percentage cannot name every second of a long file: the thumb and the label take
        // the second the player landed on, so that they, and a trim set from the thumb, match the
        // picture shown.
        int landed = -1, known = -1;
        ReadPlayerPosition(m_Player, &landed, &known);
        const int second = landed >= 0 ? landed : thumb;
        m_wndSeekSlider->SetPos(second);
        ShowPreviewTime(second, length);
        m_wndSeekSlider->m_bFollow = 1;
    });
}

bool CCorvaneDlg::ShowPreviewTaskForTrim() {
    // No task's picture is on the surface: the idle picture, or a converted file.
    if (m_nPreviewTaskId == kNoTask) return false;
    if (m_nPreviewTaskId == m_nCurTaskId && m_bCurTaskProbed) return true;
    if (!FindTask(static_cast<unsigned>(m_nPreviewTaskId))) return false;
    // The time controls hold another task's trim (the picture's task was chosen with the keys), or
    // the picture's task was shown before its probe had finished. It is shown now as a click on its
    // row shows it, its preview going on, unless its probe has still not finished.
    m_nPrevTaskId = m_nPreviewTaskId;
    ShowTask(m_nPreviewTaskId);
    if (m_nCurTaskId != m_nPreviewTaskId || !m_bCurTaskProbed) return false;
    // Played before its probe had finished, the slider had no range: it takes the task's duration
    // now, and the thumb the second the player shows.
    int duration = 0;
    if (std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(m_nPreviewTaskId))) {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        duration = task->m_nDuration;
    }
    int position = -1, length = -1;
    ReadPlayerPosition(m_Player, &position, &length);
    m_wndSeekSlider->SetRange(0, duration, false);
    if (position >= 0) m_wndSeekSlider->SetPos(position);
    m_wndSeekSlider->Refresh();
    return true;
}

void CCorvaneDlg::SetTrimFromPreview(CTimeSpanCtrl* control) {
    if (!m_bPlayerLoaded) return;
    // A trim belongs to the task whose picture the surface shows; never stored into another task,
    // and with the idle picture on the surface into none: the user is told why nothing was set.
    if (!IsPreviewActive() || !ShowPreviewTaskForTrim()) {
        m_wndStatusBar->SetPaneText(kMessagePane, g_SystemSettings.m_LangTable.Lookup("@301"), true);
        return;
    }
    if (m_nPreviewState == kPreviewPaused && IsPreviewSettling()) {
        // A pause or a seek has not settled yet: the second is taken once the picture, the thumb
        // and the label agree.
        m_afterSettle.push_back([this, control] { SetTrimFromPreview(control); });
        return;
    }
    int second = -1;
    if (m_nPreviewState == kPreviewPlaying) {
        int length = -1;
        ReadPlayerPosition(m_Player, &second, &length);
        // Nothing valid is known yet (the file is still starting, or it could not be played).
        if (second < 0) return;
    } else {
        second = m_wndSeekSlider->GetPos();
    }
    control->SetTotalSeconds(second);
    UpdateTrimRange();
}

void CCorvaneDlg::OnSetStart() {
    SetTrimFromPreview(m_ctlStartTime);
}

void CCorvaneDlg::OnSetStop() {
    SetTrimFromPreview(m_ctlStopTime);
}

int CCorvaneDlg::UpdateTrimRange() {
    // "None" is told apart before FindTask cuts the id to its key, which could name task 65535.
    if (m_nCurTaskId == kNoTask) return -1;
    std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(m_nCurTaskId));
    if (!task) return -1;
    long start = m_ctlStartTime->GetTotalSeconds();
    long stop = m_ctlStopTime->GetTotalSeconds();
    // The conversion worker copies the trim under the lock.
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    const long duration = task->m_nDuration;
    if (start > duration || stop > duration) {
        start = 0;
        stop = duration;
    }
    long length = stop - start;
    if (stop > 0 && length < 0) {
        std::swap(start, stop);
        length = -length;
    }
    if (length == 0) return 0;
    task->m_nClipLength = static_cast<int>(length);
    task->m_nStartTime = static_cast<int>(start);
    task->m_nStopTime = static_cast<int>(stop);
    return static_cast<int>(length);
}

void CCorvaneDlg::OnKillfocusTimeEdit() {
    UpdateTrimRange();
}

// ---- The pane ----

void CCorvaneDlg::LayoutPreviewPane(int cx, int cy) {
    wxWindow* pane[] = {m_wndPreview,   m_btnPlay,    m_btnPause,    m_btnStop, m_btnSetStart,
                        m_ctlStartTime, m_btnSetStop, m_ctlStopTime, m_stcTime, m_wndSeekSlider};
    if (g_SystemSettings.GetHidePreview()) {
        // A hidden control that keeps the focus takes the keys with it: the window would no longer
        // see them, the menu bar's Alt and the mnemonics among them. The task list takes it over.
        // Asked of the toplevel itself: while a menu is open the toolkit reports no focus at all.
        GtkWidget* focus = GTK_IS_WINDOW(m_widget) ? gtk_window_get_focus(GTK_WINDOW(m_widget)) : nullptr;
        for (wxWindow* w : pane) {
            auto* widget = static_cast<GtkWidget*>(w->GetHandle());
            if (focus && widget && (focus == widget || gtk_widget_is_ancestor(focus, widget))) {
                m_wndTaskList->SetFocus();
                break;
            }
        }
        m_wndTaskList->SetSize(4, 108, cx - 8, cy - 230);
        for (wxWindow* w : pane)
            w->Hide();
        return;
    }
    const int h = cx / 2;
    m_wndTaskList->SetSize(4, 108, h - 6, cy - 230);
    m_wndTaskList->Refresh();
    m_wndPreview->SetSize(h + 2, 108, h - 6, cy - 300);
    m_btnPlay->SetSize(h + 5, cy - 145, 25, 22);
    m_btnPause->SetSize(h + 33, cy - 145, 25, 22);
    m_btnStop->SetSize(h + 61, cy - 145, 25, 22);
    m_btnSetStart->SetSize(cx - 230, cy - 145, 25, 22);
    m_ctlStartTime->SetSize(cx - 200, cy - 145, 68, 22);
    m_btnSetStop->SetSize(cx - 113, cy - 145, 25, 22);
    m_ctlStopTime->SetSize(cx - 83, cy - 145, 68, 22);
    m_stcTime->SetSize(cx - 130, cy - 185, 120, 15);
    FitTimeLabel();
    m_wndSeekSlider->SetSize(h + 5, cy - 174, h - 8, 25);
    for (wxWindow* w : pane) {
        w->Refresh();
        w->Show();
    }
}

void CCorvaneDlg::FitTimeLabel() {
    // The label's text must fit its place whole, across and from top to bottom (the line of a
    // Chinese or Japanese face is taller than a Latin one's): the dialog's font, made smaller while
    // it does not. Measured against the place the layout gives it, never the size the label had
    // before.
    wxFont font = GetFont();
    int width = 0, height = 0;
    for (;;) {
        m_stcTime->GetTextExtent("00:00:00 / 00:00:00", &width, &height, nullptr, nullptr, &font);
        const wxSize place = m_stcTime->GetSize();
        if (font.GetPointSize() <= 6 || (width <= place.x - 4 && height <= place.y)) break;
        font = font.Scaled(0.9f);
    }
    if (font != m_stcTime->GetFont()) m_stcTime->SetFont(font);
}

void CCorvaneDlg::OnViewPreview() {
    g_SystemSettings.SetHidePreview(g_SystemSettings.GetHidePreview() ? 0 : 1);
    const wxSize client = GetClientSize();
    LayoutPreviewPane(client.x, client.y);
}

void CCorvaneDlg::OnUpdateViewPreview(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(!g_SystemSettings.GetHidePreview());
}
