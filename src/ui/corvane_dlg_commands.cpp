// The main dialog's command table, keys, context menu, layout, buttons, help, feedback and looks.
#include "corvane_dlg.h"

#include "command_ids.h"
#include "folder_edit.h"
#include "help_viewer.h"
#include "image_button.h"
#include "images.h"
#include "list_ctrl_ex.h"
#include "menu_bar.h"
#include "menus.h"
#include "progress_ctrl_ex.h"
#include "seek_slider.h"
#include "slider_ctrl_ex.h"
#include "startup.h"
#include "static_ex.h"
#include "status_bar_ex.h"
#include "time_span_ctrl.h"
#include "visual_manager.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/log.h>
#include <wx/propgrid/manager.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textentry.h>
#include <wx/utils.h>

const char* const CCorvaneDlg::kSupportMailAddress = "support@clipshift.example.com";
std::function<void(const wxString& url)> CCorvaneDlg::s_openUrlForTesting;
std::function<void(wxMenu* popup, const wxPoint& clientPoint)> CCorvaneDlg::s_popupMenuForTesting;

namespace {
using Handler = void (CCorvaneDlg::*)();
using RangeHandler = void (CCorvaneDlg::*)(int);
using UpdateFn = void (CCorvaneDlg::*)(CCmdUI*);

struct CommandRow {
    int first, last;
    Handler handler;
    RangeHandler rangeHandler;
    UpdateFn update;
};

// The dialog's command table. Rows without a handler belong to window parts that come later (the
// comment names the handler); until it is filled in, their command does nothing. Commands that
// no row handles (ID_APP_EXIT) travel on to the application object.
const CommandRow kCommandTable[] = {
    {1039, 1039, &CCorvaneDlg::OnDetail, nullptr, nullptr},
    {1044, 1044, &CCorvaneDlg::OnExplore, nullptr, nullptr}, // hidden "Explore"
    {1045, 1045, &CCorvaneDlg::OnConvertAll, nullptr, nullptr},
    {1068, 1068, &CCorvaneDlg::OnAddFileButton, nullptr, nullptr},
    {1178, 1178, &CCorvaneDlg::OnMoveUp, nullptr, nullptr},   // hidden "up"
    {1179, 1179, &CCorvaneDlg::OnMoveDown, nullptr, nullptr}, // hidden "Down"
    {1183, 1183, &CCorvaneDlg::OnSetStart, nullptr, nullptr},
    {1184, 1184, &CCorvaneDlg::OnSetStop, nullptr, nullptr},
    {1186, 1186, &CCorvaneDlg::OnConvertSelected, nullptr, nullptr},
    {1192, 1192, &CCorvaneDlg::OnStop, nullptr, nullptr},
    {1194, 1194, &CCorvaneDlg::OnPlay, nullptr, nullptr},
    {1195, 1195, &CCorvaneDlg::OnPause, nullptr, nullptr},
    {1204, 1204, &CCorvaneDlg::OnStopConvert, nullptr, nullptr},
    {ID_FILE_ADD, ID_FILE_ADD, &CCorvaneDlg::OnAddFile, nullptr, nullptr},
    {ID_VIEW_PREVIEW, ID_VIEW_PREVIEW, &CCorvaneDlg::OnViewPreview, nullptr, &CCorvaneDlg::OnUpdateViewPreview},
    {ID_SAVE_TASK, ID_SAVE_TASK, &CCorvaneDlg::OnSaveTask, nullptr, &CCorvaneDlg::OnUpdateSaveTask},
    {ID_EDIT_PLAY, ID_EDIT_PLAY, &CCorvaneDlg::OnPlayMenu, nullptr, &CCorvaneDlg::OnUpdatePlay},
    {ID_EDIT_DELETE, ID_EDIT_DELETE, &CCorvaneDlg::OnDelete, nullptr, &CCorvaneDlg::OnUpdateSelectionCmd},
    {ID_TASK_INFO, ID_TASK_INFO, &CCorvaneDlg::OnTaskInfo, nullptr, nullptr},
    {ID_OPTIONS, ID_OPTIONS, &CCorvaneDlg::OnOptions, nullptr, nullptr}, // hidden "Options"
    {ID_VIEW_PROPERTY, ID_VIEW_PROPERTY, &CCorvaneDlg::OnProperty, nullptr, &CCorvaneDlg::OnUpdateSelectionCmd},
    {ID_HELP_ABOUT, ID_HELP_ABOUT, &CCorvaneDlg::OnAbout, nullptr, nullptr},
    {ID_HELP_FEEDBACK, ID_HELP_FEEDBACK, &CCorvaneDlg::OnFeedback, nullptr, nullptr},
    {ID_PERSONAL_SET, ID_PERSONAL_SET, &CCorvaneDlg::OnPersonalSet, nullptr, &CCorvaneDlg::OnUpdateSelectionCmd},
    {ID_HELP_CONTENTS, ID_HELP_CONTENTS, &CCorvaneDlg::OnHelpContents, nullptr, nullptr},
    {ID_PLAY_CONVERTED_FILE, ID_PLAY_CONVERTED_FILE, &CCorvaneDlg::OnPlayConvertedFile, nullptr,
     &CCorvaneDlg::OnUpdatePlayConvertedFile},
    {ID_ADD_CONVERTED_FILE, ID_ADD_CONVERTED_FILE, &CCorvaneDlg::OnAddConvertedFile, nullptr,
     &CCorvaneDlg::OnUpdateAddConvertedFile},
    {ID_OPEN_CONVERTED_FOLDER, ID_OPEN_CONVERTED_FOLDER, &CCorvaneDlg::OnOpenConvertedFolder, nullptr,
     &CCorvaneDlg::OnUpdateOpenConvertedFolder},
    {ID_VIEW_APPLOOK_FIRST, ID_VIEW_APPLOOK_LAST, nullptr, &CCorvaneDlg::OnApplicationLook,
     &CCorvaneDlg::OnUpdateApplicationLook},
    {ID_LANG_ENGLISH, ID_LANG_ENGLISH, &CCorvaneDlg::OnLangEnglish, nullptr, &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_CHINESE_SIMPLIFIED, ID_LANG_CHINESE_SIMPLIFIED, &CCorvaneDlg::OnLangChineseSimplified, nullptr,
     &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_CHINESE_TRADITIONAL, ID_LANG_CHINESE_TRADITIONAL, &CCorvaneDlg::OnLangChineseTraditional, nullptr,
     &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_JAPANESE, ID_LANG_JAPANESE, &CCorvaneDlg::OnLangJapanese, nullptr, &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_GERMAN, ID_LANG_GERMAN, &CCorvaneDlg::OnLangGerman, nullptr, &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_FRENCH, ID_LANG_FRENCH, &CCorvaneDlg::OnLangFrench, nullptr, &CCorvaneDlg::OnUpdateLanguage},
    {ID_LANG_SPANISH, ID_LANG_SPANISH, &CCorvaneDlg::OnLangSpanish, nullptr, &CCorvaneDlg::OnUpdateLanguage},
    {ID_EDIT_SELECT_ALL, ID_EDIT_SELECT_ALL, &CCorvaneDlg::OnSelectAll, nullptr, &CCorvaneDlg::OnUpdateSelectAll},
    {ID_HELP, ID_HELP, &CCorvaneDlg::OnHelpContents, nullptr, nullptr},
};
} // namespace

void CCorvaneDlg::BindCommandTable() {
    for (const CommandRow& row : kCommandTable) {
        UpdateHandler update;
        if (row.update) update = [this, fn = row.update](CCmdUI* ui) { (this->*fn)(ui); };
        if (row.rangeHandler) {
            m_pCmdFrame->AddRange(row.first, row.last, [this, fn = row.rangeHandler](int id) { (this->*fn)(id); },
                                  update);
        } else if (row.handler) {
            m_pCmdFrame->Add(row.first, [this, fn = row.handler] { (this->*fn)(); }, update);
        } else if (update) {
            m_pCmdFrame->AddUpdate(row.first, update);
        }
    }
    m_cbProfile->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelchangeProfile(); });
    BindTaskListEvents();
    Bind(wxEVT_CLOSE_WINDOW, &CCorvaneDlg::OnClose, this);
    BindPreviewHandlers();
}

// ---- Keys ----

void CCorvaneDlg::OnCharHook(wxKeyEvent& event) {
    if (!PreTranslateMessage(event)) event.Skip();
}

bool CCorvaneDlg::PreTranslateMessage(const wxKeyEvent& event) {
    // The menu bar sees every key first: Alt with a title's mnemonic, F10 and its keyboard mode.
    if (m_pCmdFrame && m_pCmdFrame->PreTranslateKey(event)) return true;
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_ESCAPE:
        // Neither key closes the window or presses a default button.
        return true;
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        // In a text entry the key edits the text and leaves the tasks alone.
        if (!IsFocusInTextEntry()) OnDelete();
        return false;
    case 'A':
        if (event.RawControlDown() && !IsFocusInTextEntry()) OnSelectAll();
        return false;
    case WXK_F1:
        // The desktop's help key is the framework's standard Help command.
        if (event.GetModifiers() != wxMOD_NONE || !m_pCmdFrame) return false;
        m_pCmdFrame->Execute(ID_HELP);
        return true;
    default:
        return false;
    }
}

void CCorvaneDlg::ArrangeTabOrder() {
    // The template's order jumps between the rows of the window: Tab follows the toolbar, the
    // task list, the preview pane and then the row of the profile, Destination (its field, then
    // its "..." button) and the conversion buttons, and wraps around.
    wxWindow* const order[] = {m_btnAddFile,    m_btnDelete,     m_btnProperty,  m_btnTaskInfo,
                               m_btnExit,       m_wndTaskList,   m_wndSeekSlider, m_btnPlay,
                               m_btnPause,      m_btnStop,       m_btnSetStart,   m_ctlStartTime,
                               m_btnSetStop,    m_ctlStopTime,   m_cbProfile,     m_btnDetail,
                               m_edDestination, m_btnConvertSelected, m_btnConvertAll, m_btnStopConvert};
    for (size_t i = 1; i < std::size(order); ++i) {
        if (order[i] && order[i - 1]) order[i]->MoveAfterInTabOrder(order[i - 1]);
    }
}

bool CCorvaneDlg::IsFocusInTextEntry() {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && dynamic_cast<wxTextEntry*>(focus) != nullptr;
}

// ---- Layout ----

void CCorvaneDlg::LayoutControls(int cx, int cy) {
    Refresh(true);
    // While the window manager places a new window its client may be a few pixels for a moment:
    // the controls keep to the least size the window takes, so none is asked for a negative size.
    const wxSize least = GetMinClientSize();
    cx = std::max(cx, least.x);
    cy = std::max(cy, least.y);

    m_stcMenuBarPlace->SetSize(0, 0, cx, 25);
    PlaceOver(m_wndMenuBar, m_stcMenuBarPlace);

    LayoutPreviewPane(cx, cy);

    if (IsPreviewActive() && m_bPlayerLoaded && m_Player.player_resize) {
        // The player refits its picture once the window's size has settled.
        CallAfter([this] { ResizePreview(); });
    }

    struct Place {
        wxWindow* window;
        int x, y, w, h;
    };
    // Texts keep their places and widths unless the language's texts need more: a toolbar button
    // is as wide as its label, and the column of the two labels as wide as the longer one with a
    // gap before the edits, whose right ends stay where they are.
    auto bestWidth = [](wxWindow* window) {
        if (!window) return 0;
        window->InvalidateBestSize();
        return window->GetBestSize().x;
    };
    // A text of any length (a language file's texts hold up to 249 characters) keeps every
    // toolbar button and Destination inside the window: a button takes at most its share of the
    // width, the labels at most a third of the row and Detail half of what is left to the
    // profile box; a longer text is cut at its control's end.
    wxWindow* const toolbar[] = {m_btnAddFile, m_btnDelete, m_btnProperty, m_btnTaskInfo, m_btnExit};
    const int toolbarShare = std::max(90, (cx - 15) / 5 - 3);
    int toolbarX[5], toolbarW[5];
    for (int i = 0, x = 15; i < 5; ++i) {
        toolbarX[i] = x;
        toolbarW[i] = std::max(90, std::min(toolbarShare, bestWidth(toolbar[i])));
        x += toolbarW[i] + 3;
    }
    const int labelW = std::max(
        80, std::min((cx - 350) / 2, std::max(bestWidth(GetDlgItem(1048)), bestWidth(m_stcDestination)) + kLabelGap));
    const int editX = 10 + labelW;
    const int detailW = std::max(60, std::min((cx - 344 - editX) / 2, bestWidth(m_btnDetail)));
    const int detailX = cx - 340 - detailW;
    const Place places[] = {
        {m_btnAddFile, toolbarX[0], 26, toolbarW[0], 74},
        {m_btnDelete, toolbarX[1], 26, toolbarW[1], 74},
        {m_btnProperty, toolbarX[2], 26, toolbarW[2], 74},
        {m_btnTaskInfo, toolbarX[3], 26, toolbarW[3], 74},
        {m_btnExit, toolbarX[4], 26, toolbarW[4], 74},
        {GetDlgItem(1207), 0, 103, cx, 2},
        {m_stcLine, 0, cy - 110, cx, 2},
        {GetDlgItem(1048), 10, cy - 97, labelW, 22},
        // A drop-down list is as high as its font needs; its list opens below it.
        {m_cbProfile, editX, cy - 99, detailX - 4 - editX, -1},
        {m_btnDetail, detailX, cy - 99, detailW, 20},
        {m_stcDestination, 10, cy - 68, labelW, 22},
        {m_edDestination, editX, cy - 71, cx - 340 - editX, 22},
        {m_wndProgress, 7, cy - 41, cx - 344, 15},
        {m_btnConvertSelected, cx - 286, cy - 99, 90, 76},
        {m_btnConvertAll, cx - 191, cy - 99, 90, 76},
        {m_btnStopConvert, cx - 96, cy - 99, 90, 76},
    };
    for (const Place& p : places) {
        if (!p.window) continue;
        int h = p.h >= 0 ? p.h : p.window->GetBestSize().y;
        p.window->SetSize(p.x, p.y, std::max(0, p.w), std::max(0, h));
        p.window->Refresh();
    }

    if (m_wndPropList) m_wndPropList->Hide();

    m_stcStatusBarPlace->SetSize(0, cy - 20, cx, 20);
    PlaceOver(m_wndStatusBar, m_stcStatusBarPlace);

    UpdateStatusPanes();
}

void CCorvaneDlg::OnSize(wxSizeEvent& event) {
    event.Skip();
    if (m_wndTaskList && m_wndTaskList->IsShown() && m_bInitialised) {
        const wxSize client = GetClientSize();
        LayoutControls(client.x, client.y);
    }
}

// ---- Buttons ----

void CCorvaneDlg::SetupButtons() {
    struct ButtonSetup {
        CImageButton* button;
        int normal, hot;
        const char* tooltipKey;
        CImageButton::FlatStyle style;
        bool imageOnTop;
        bool emptyText;
    };
    const auto noBorders = CImageButton::BUTTONSTYLE_NOBORDERS;
    const auto flat = CImageButton::BUTTONSTYLE_FLAT;
    const ButtonSetup buttons[] = {
        {m_btnPlay, IDB_PLAY, IDB_PLAY_HOT, "@159", noBorders, true, true},
        {m_btnPause, IDB_PAUSE, IDB_PAUSE_HOT, "@160", noBorders, false, true},
        {m_btnStop, IDB_STOP, IDB_STOP_HOT, "@161", noBorders, false, true},
        {m_btnSetStart, IDB_SET_START, IDB_SET_START_HOT, "@53", noBorders, false, true},
        {m_btnSetStop, IDB_SET_STOP, IDB_SET_STOP_HOT, "@54", noBorders, false, true},
        {m_btnAddFile, IDB_ADDFILE, IDB_ADDFILE_HOT, nullptr, flat, true, false},
        {m_btnDelete, IDB_DELETE, IDB_DELETE_HOT, nullptr, flat, true, false},
        {m_btnProperty, IDB_PROPERTY, IDB_PROPERTY_HOT, nullptr, flat, true, false},
        {m_btnTaskInfo, IDB_TASKINFO, IDB_TASKINFO_HOT, nullptr, flat, true, false},
        {m_btnExit, IDB_EXIT, IDB_EXIT_HOT, nullptr, flat, true, false},
        {m_btnConvertAll, IDB_CONVERT_ALL, IDB_CONVERT_ALL_HOT, nullptr, flat, true, true},
        {m_btnStopConvert, IDB_STOP_CONVERT, IDB_STOP_CONVERT_HOT, nullptr, flat, true, true},
        {m_btnConvertSelected, IDB_CONVERT_SELECTED, IDB_CONVERT_SELECTED_HOT, nullptr, flat, true, true},
    };
    for (const ButtonSetup& b : buttons) {
        b.button->SetImage(b.normal, b.hot);
        if (b.tooltipKey) b.button->SetTooltip(g_SystemSettings.m_LangTable.Lookup(b.tooltipKey));
        b.button->SetFlatStyle(b.style);
        b.button->SetImageOnTop(b.imageOnTop);
        if (b.emptyText) b.button->SetLabel(wxString());
        b.button->Refresh();
    }
    // "Detail" carries text only, as an ordinary push button.
    m_btnDetail->SetFlatStyle(CImageButton::BUTTONSTYLE_3D);
}

// ---- Context menu ----

void CCorvaneDlg::OnContextMenu(wxContextMenuEvent& event) {
    std::unique_ptr<wxMenu> popup = LoadMenuPopup(IDR_TASKMENU, 0);
    if (!popup) return;
    g_nPopupIndex = 0;
    TranslateMenu(popup.get());
    // A request from the keyboard carries no point and shows nothing, as does a point outside
    // the task list.
    const wxPoint screen = event.GetPosition();
    if (screen == wxDefaultPosition || !m_wndTaskList) return;
    if (!m_wndTaskList->GetScreenRect().Contains(screen)) return;
    const wxPoint client = ScreenToClient(screen);
    if (m_pCmdFrame) m_pCmdFrame->UpdateMenu(popup.get());
    if (s_popupMenuForTesting)
        s_popupMenuForTesting(popup.get(), client);
    else
        PopupMenu(popup.get(), client);
}

// ---- Help, feedback, play ----

void CCorvaneDlg::OnHelpContents() {
    const wxString address = wxString::Format("%s%s.chm::/%s/02-geting-help.html", g_strAppDir, g_strProductId,
                                              g_strProductId);
    if (!m_pHelpViewer) m_pHelpViewer = std::make_unique<CHelpViewer>();
    m_pHelpViewer->DisplayTopic(address, this);
}

void CCorvaneDlg::OnFeedback() {
    const wxString url = wxString("mailto:") + kSupportMailAddress;
    if (s_openUrlForTesting) {
        s_openUrlForTesting(url);
        return;
    }
    // The desktop's mail program opens a new message; its result is not looked at, so a desktop
    // without one shows nothing either (wx would log its own English error).
    wxLogNull quiet;
    wxLaunchDefaultBrowser(url);
}

void CCorvaneDlg::OnUpdatePlay(CCmdUI* pCmdUI) { pCmdUI->Enable(CountSelectedRows() > 0); }

// ---- Looks ----

void CCorvaneDlg::OnApplicationLook(int id) {
    m_nAppLook = id;
    // An id outside the look table selects nothing; the window is redrawn all the same.
    CVisualManager::Get().SetLook(id);
    Refresh(true);
    Update();
    CVisualManager::StoreLook(m_nAppLook);
}

void CCorvaneDlg::OnUpdateApplicationLook(CCmdUI* pCmdUI) {
    const LookDef* look = FindLook(pCmdUI->m_nID);
    if (!look || !look->ticked) return;
    pCmdUI->SetCheck(m_nAppLook == pCmdUI->m_nID);
}
