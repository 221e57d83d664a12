// The main dialog of the converter: the whole user interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/timer.h>

#include "command_router.h"
#include "ipc.h"
#include "preview_player_binding.h"

#include <string>
#include <vector>
#include <wx/arrstr.h>

class CConvertWorkers;
class CTaskRun;
class CPendingAdds;
class CFileIconCache;
class CHelpViewer;
class CFolderEdit;
class CImageButton;
class CListCtrlEx;
class CMenuBarCtrl;
class CProgressCtrlEx;
class CSeekSlider;
class CStaticEx;
class CStatusBarEx;
class CTimeSpanCtrl;
class wxButton;
class wxChoice;
class wxFileDialog;
class wxCloseEvent;
class wxIdleEvent;
class wxMenu;
class wxPanel;
class wxPGProperty;
class wxPropertyGridManager;
class wxStaticBitmap;
class wxStaticLine;
class wxStaticText;
class wxTextCtrl;

using BYTE = std::uint8_t;
struct COptionList;
struct CTaskItem;
struct CEncoderCommand;
struct CRunTotals;

// Running number of the next popup that TranslateMenu meets, depth first.
extern int g_nPopupIndex;

class CCorvaneDlg : public wxDialog {
public:
    // Builds the dialog object; no window exists until CreateDialog (or DoModal).
    explicit CCorvaneDlg(wxWindow* parent);
    ~CCorvaneDlg() override;

    // Creates the window and its controls from template 102 and runs OnInitDialog. False when the
    // window cannot be created.
    bool CreateDialog();
    // Creates the window when needed and runs the dialog modally; the end code.
    int DoModal();

    // ---- Members, in the order of the dialog's declaration ----
    CTimeSpanCtrl* m_ctlStartTime = nullptr;   // 1014
    CTimeSpanCtrl* m_ctlStopTime = nullptr;    // 1001
    CImageButton* m_btnProperty = nullptr;     // 32791
    wxTextCtrl* m_edMultiLine = nullptr;       // 1008, hidden
    wxStaticText* m_stcPropListPlace = nullptr;   // 1005, hidden placeholder
    wxPropertyGridManager* m_wndPropList = nullptr; // created; hidden by every layout pass
    wxStaticText* m_stcStatusBarPlace = nullptr;  // 1002, hidden placeholder
    wxStaticText* m_stcMenuBarPlace = nullptr;    // 1000, hidden placeholder
    CImageButton* m_btnPause = nullptr;        // 1195
    CImageButton* m_btnStop = nullptr;         // 1192
    CImageButton* m_btnPlay = nullptr;         // 1194
    wxStaticText* m_stcInput = nullptr;        // 1189, hidden
    wxStaticLine* m_stcLine = nullptr;         // 1188
    CImageButton* m_btnConvertSelected = nullptr; // 1186
    CImageButton* m_btnSetStop = nullptr;      // 1184
    CImageButton* m_btnSetStart = nullptr;     // 1183
    wxStaticText* m_stcArrow2 = nullptr;       // 1180, hidden
    wxStaticText* m_stcArrow1 = nullptr;       // 1111, hidden
    CStaticEx* m_stcTime = nullptr;            // 1182
    CSeekSlider* m_wndSeekSlider = nullptr;    // 1185
    wxButton* m_btnDown = nullptr;             // 1179, hidden
    wxButton* m_btnUp = nullptr;               // 1178, hidden
    wxPanel* m_wndPreview = nullptr;           // 1177, the preview surface
    CFolderEdit* m_edDestination = nullptr;    // 1040
    wxStaticBitmap* m_stcBitmap = nullptr;     // 1079, hidden
    CImageButton* m_btnStopConvert = nullptr;  // 1204
    CImageButton* m_btnConvertAll = nullptr;   // 1045
    wxButton* m_btnExplore = nullptr;          // 1044, hidden
    CImageButton* m_btnDetail = nullptr;       // 1039
    CStaticEx* m_stcDestination = nullptr;     // 1049
    CImageButton* m_btnExit = nullptr;         // 57665
    wxButton* m_btnOptions = nullptr;          // 32781, hidden
    CImageButton* m_btnTaskInfo = nullptr;     // 32779
    CImageButton* m_btnDelete = nullptr;       // 32778
    wxButton* m_btnOpen = nullptr;             // 32771, hidden
    wxButton* m_btnSaveTask = nullptr;         // 32773, hidden
    wxButton* m_btnNew = nullptr;              // 32772, hidden
    CImageButton* m_btnAddFile = nullptr;      // 1068
    CProgressCtrlEx* m_wndProgress = nullptr;  // 1062
    wxTextCtrl* m_wndEditCtrl = nullptr;       // 1043, hidden
    wxChoice* m_cbProfile = nullptr;           // 1038
    CListCtrlEx* m_wndTaskList = nullptr;      // 1047
    int m_nAppLook = 0;
    CMenuBarCtrl* m_wndMenuBar = nullptr;      // created, 0xE806
    // Stands in for the hidden frame: hands every command and update query to this dialog.
    std::unique_ptr<CCommandRouter> m_pCmdFrame;
    CStatusBarEx* m_wndStatusBar = nullptr;    // created, 0xE801
    std::unique_ptr<wxMenu> m_menuMain;        // menu 128, translated in place
    int m_nLastTaskId = 0;
    int m_nSelCount = 0;
    int m_nTaskCount = 0;
    int m_nCurTaskId = 0;
    BYTE m_bConvertSelected = 0;
    // Read and written by the conversion worker too.
    std::atomic<BYTE> m_bConverting{0};
    int m_nPrevTaskId = 0;
    BYTE m_bPlayerLoaded = 0;
    // The preview's state: one of the kPreview* values below.
    int m_nPreviewState = 0;
    static constexpr int kPreviewNoPlayer = -1; // the player is not initialised on the surface
    static constexpr int kPreviewReady = 1;     // initialised, nothing played yet
    static constexpr int kPreviewPlaying = 2;
    static constexpr int kPreviewPaused = 3;
    static constexpr int kPreviewStopped = 4;
    // True while a file plays or is paused.
    bool IsPreviewActive() const { return m_nPreviewState == kPreviewPlaying || m_nPreviewState == kPreviewPaused; }
    CPreviewPlayer m_Player;
    std::atomic<BYTE> m_bStopRequested{0};
    wxIconBundle m_hIcon;

    // ---- Initialisation and caption ----
    void DoDataExchange();
    bool OnInitDialog();
    // Loads and starts the player library on the preview surface; posted by OnInitDialog.
    void InitPlayer();
    void UpdateTitle();

    // ---- Commands, keys, menus and layout ----
    // The dialog's key pre-translation: true when the key was consumed.
    bool PreTranslateMessage(const wxKeyEvent& event);
    // Whether the keyboard focus is in a field that edits text (Destination, a time, a value).
    static bool IsFocusInTextEntry();
    // Tab's order through the shown controls: as they stand, top to bottom, left to right.
    void ArrangeTabOrder();
    // Places every shown control for client size cx × cy; widths that hold texts grow to them.
    void LayoutControls(int cx, int cy);
    // The space between a label's text and the control it names.
    static constexpr int kLabelGap = 6;
    // The width a column needs to show `title` whole in the list's header.
    int ColumnWidthForTitle(const wxString& title) const;
    void LayoutPreviewPane(int cx, int cy);
    void SetupButtons();
    void OnSize(wxSizeEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnHelpContents();
    void OnFeedback();
    void OnUpdatePlay(CCmdUI* pCmdUI);

    // ---- Preview ----
    void OnPlay();
    void OnPlayMenu();
    void OnPause();
    // Also run for the conversion worker, on this thread, at the start of every run.
    void OnStop();
    // The position timer's tick.
    void OnTimer();
    void OnPlayConvertedFile();
    void OnUpdatePlayConvertedFile(CCmdUI* pCmdUI);
    void OnReleasedCaptureSlider();
    void OnSetStart();
    void OnSetStop();
    // The trim of the current task from the two time controls: its length, 0 when nothing was
    // stored, -1 without a current task.
    int UpdateTrimRange();
    void OnKillfocusTimeEdit();
    void OnViewPreview();
    void OnUpdateViewPreview(CCmdUI* pCmdUI);
    // ---- Secondary dialogs and the task file ----
    void OnAbout();
    void OnProperty();
    void OnOptions();
    void OnSaveTask();
    void OnUpdateSaveTask(CCmdUI* pCmdUI);
    // Test hook: stands in for showing the task file's save dialog; returns its end code and
    // fills the chosen path.
    static std::function<int(wxFileDialog& dialog, wxString* path)> s_saveDialogForTesting;

    // ---- Looks ----
    void OnApplicationLook(int id);
    void OnUpdateApplicationLook(CCmdUI* pCmdUI);

    // ---- Translation ----
    void ApplyLanguage();
    void SetTaskListColumnTitles();
    void UpdateStatusPanes();
    void TranslateMenu(wxMenu* menu);
    void ChangeLanguage(int index);
    void OnLangEnglish();
    void OnLangChineseSimplified();
    void OnLangJapanese();
    void OnLangChineseTraditional();
    void OnLangFrench();
    void OnLangGerman();
    void OnLangSpanish();
    void OnUpdateLanguage(CCmdUI* pCmdUI);

    // ---- Task rows ----
    // The task list's columns that are read or written by their meaning; the last, hidden one holds
    // each row's task id.
    static constexpr int kStatusColumn = 3;
    static constexpr int kOutPathColumn = 4;
    static constexpr int kProfileColumn = 5;
    static constexpr int kIdColumn = 7;
    // m_nCurTaskId while no task is shown.
    static constexpr int kNoTask = 0xFFFFFF;
    // The status bar's pane for messages (what the run does, what the preview cannot play).
    static constexpr int kMessagePane = 1;
    void SetTaskRow(int taskId, bool update);
    void RefreshTaskRow(int taskId);
    int GetFileIconIndex(const wxString& path, bool isFolder, bool open);
    void OnDelete();
    void OnSelectAll();
    void OnUpdateSelectionCmd(CCmdUI* pCmdUI);
    void OnUpdateSelectAll(CCmdUI* pCmdUI);
    // The number of selected rows, counted from the list.
    int CountSelectedRows() const;
    // Inserts the row of a task at `row` from its record (the status column empty); the row's index.
    long InsertTaskRow(long row, int taskId, const CTaskItem& task);

    // ---- Task selection and task-list commands ----
    void OnClickTaskList();
    void OnRclickTaskList();
    void OnKillfocusDestination();
    void OnExplore();
    void OnMoveUp();
    void OnMoveDown();
    void OnOpenConvertedFolder();
    void OnAddConvertedFile();
    void OnUpdateOpenConvertedFolder(CCmdUI* pCmdUI);
    void OnUpdateAddConvertedFile(CCmdUI* pCmdUI);
    // Whether the selected row nearest the end of the list reads "Completed", in any case.
    bool IsLastSelectedRowCompleted() const;
    // Test hook: what showing a converted file does in place of the desktop's file manager.
    static std::function<void(const wxString& path)> s_showFileForTesting;
    // The task id that a row's hidden column holds (0 when it holds none).
    long TaskIdOfRow(long row) const;
    // The row that holds task `id` now, or -1 when no row does.
    long RowOfTask(long id) const;
    bool IsRowSelected(long row) const;

    // ---- Adding files ----
    void OnAddFile();
    void OnAddFileButton();
    // `refused`: dropped files whose names are not UTF-8, in a readable form; they are named in
    // one message and not added.
    void OnDropFiles(const wxArrayString& paths, const std::vector<wxString>& refused = {});
    // Tells the user, once the gesture has ended, which chosen or dropped files cannot be added
    // because their names are not UTF-8.
    void ReportRefusedNames(const std::vector<wxString>& names);
    // Adds one existing file with an extension that is not listed yet; silent either way.
    void AddFile(const wxString& path);
    // The add-file message and the copy-data block, each carrying a UTF-16 path.
    long OnAddFileMessage(const std::string& message);
    bool OnCopyData(const std::string& data);
    // Makes the window accept dropped files and listen for path messages.
    void StartFileReceivers();
    // Adds of one batch draw the list once and update the panes once, at the end.
    void BeginAddBatch();
    void EndAddBatch();
    // Whether paths wait to be added on the next turns of the event loop.
    bool HasPendingAdds() const;
    // Test hook: stands in for showing the open dialog; returns its end code and fills the chosen
    // paths.
    static std::function<int(wxFileDialog& dialog, wxArrayString* paths)> s_openDialogForTesting;

    // ---- Profiles ----
    bool LoadProfiles(const wxString& iniPath);
    void OnSelchangeProfile();

    // ---- Parameters and task settings ----
    void BuildParamDisplayNames();
    // A value of the hidden property list changed: the first selected task's own tree or the
    // current profile's tree takes it.
    void OnPropertyChanged(wxPGProperty* prop);
    void BindPropListEvents();
    void OnDetail();
    void OnPersonalSet();
    void OnTaskInfo();

    // ---- Conversion run ----
    void OnConvertAll();
    void OnConvertSelected();
    void OnStopConvert();
    void OnClose(wxCloseEvent& event);
    static unsigned ConvertThreadProc(void* param);
    // The run itself, on the worker thread.
    void ConvertTasks();
    // Output path and options of a task that follows the current profile, in `destination`; the
    // row, found by the task's id, shows its profile and output path. False when the destination
    // folder cannot be made, or when the output path does not fit a task's record (`output` then
    // holds it). Claims no name: the run of a task claims its own (CTaskRun).
    bool PrepareTaskOutput(const wxString& source, long taskId, const wxString& destination, wxString* output,
                           COptionList* options);
    // Runs the encoder of a prepared task, whose run shows itself in the task's row; false when
    // the run must end.
    bool RunTaskEncoder(CTaskRun& task, double length, CRunTotals* run);
    // Waits, dispatching events, until every conversion worker has ended.
    void WaitForConvertWorkers();
    // Stops a run and waits for its worker before the window goes.
    void EndConvertRunForDestroy();
    std::shared_ptr<CConvertWorkers> m_pConvertWorkers;
    bool m_bClosing = false;

    // The control with template id `id` (ids above 0x7FFF are mapped as command ids are).
    wxWindow* GetDlgItem(int id) const;

    CCommandRouter* GetCommandRouter() const { return m_pCmdFrame.get(); }
    CHelpViewer* GetHelpViewer() const { return m_pHelpViewer.get(); }

    // Test hooks: what opening a mail link and showing the context menu do in place of the
    // desktop's handler and the modal popup loop.
    static std::function<void(const wxString& url)> s_openUrlForTesting;
    static std::function<void(wxMenu* popup, const wxPoint& clientPoint)> s_popupMenuForTesting;

    // The support address that "&Feedback" writes to.
    static const char* const kSupportMailAddress;

private:
    void CreateControls();
    void StartConvertThread();
    void BindCommandTable();
    void OnCharHook(wxKeyEvent& event);
    // Moves a window over the client rectangle of a placeholder, on top of its siblings.
    void PlaceOver(wxWindow* window, wxWindow* placeholder);
    void BuildMenuBar();
    void BindPreviewHandlers();
    // Hands the surface to the player and starts `path` there in place of what played; throws
    // what the player library throws.
    // `taskId` is the task the file belongs to (its input or its converted file).
    void StartPlayerFile(const wxString& path, int taskId);
    // Runs `then` once the player has had `ms` to settle, from a timer: the window goes on working.
    void AfterPreviewSettles(int ms, std::function<void()> then);
    void CancelPreviewSettle();
    void OnPreviewSettled();
    // Runs the steps waiting for the player to settle now.
    void RunPreviewSettleSteps();
    // Makes the task of the picture the shown task, whose trim the time controls edit; false when
    // no task's picture is on the surface or that task cannot be shown whole yet.
    bool ShowPreviewTaskForTrim();
    bool IsPreviewSettling() const;
    // True when the player reports a position and a length.
    bool PlayerAnswers();
    // What the player knows of the file last started (CPreviewPlayer::Status).
    int PlayerStatus();
    // Acts on what the player has learnt of the file it plays, after a start and on every tick: a
    // file it cannot play is told and stopped; a file found to hold no picture gets the idle
    // picture on the surface.
    void FollowPlayerStatus();
    void StopUnplayableFile();
    // Fits the time label's font to the label's place.
    void FitTimeLabel();
    void ResizePreview();
    void ShowPreviewTime(int position, int length);
    void SetTrimFromPreview(CTimeSpanCtrl* control);
    void StopPreviewForDestroy();

    wxWindow* m_pParentWnd = nullptr;
    std::unique_ptr<CFileIconCache> m_pFileIcons;
    std::unique_ptr<CHelpViewer> m_pHelpViewer;
    bool m_bInitialised = false;
    // Creates the task for a path that passes the rules, appends its row and queues it for the
    // probe threads, which start when the adds of the batch are in. False when the path is skipped.
    bool AddTaskForPath(const wxString& path, bool fromAddFile);
    // Task selection: the shown task and the destination check deferred out of the focus change.
    void BindTaskListEvents();
    void ShowTask(int taskId);
    // The current task is gone (its row was deleted): the time controls and a stopped preview's
    // label show no task's times.
    void ForgetShownTask();
    void RunPendingDestinationCheck();
    void MoveTaskRow(long from, long to);
    bool m_bDestinationCheckPending = false;
    bool m_bCheckingDestination = false;
    // The queue of paths waiting to be added, made on first use.
    CPendingAdds& PendingAdds();
    // Adds what waits in m_pPendingAdds for about one slice of time (at least `minItems`).
    void RunAddSlice(size_t minItems);
    void OnIdleAdds(wxIdleEvent& event);
    void StartProbesAfterAdds();
    // Paths waiting to be added, in order of arrival (filled by the socket's thread too).
    std::shared_ptr<CPendingAdds> m_pPendingAdds;
    int m_nAddBatchDepth = 0;
    bool m_bBatchQueuedProbes = false;
    // Stopped, and its socket removed, before the window goes.
    std::unique_ptr<CIpcListener> m_pIpcListener;
    wxTimer m_tmPreview; // timer 1: the playing position, every 500 ms
    wxTimer m_tmSettle;
    std::vector<std::function<void()>> m_afterSettle;
    int m_nSettleExtraMs = 0;
    wxString m_strPlayerFile; // the file last handed to the player
    int m_nSeenPlayerStatus = 0; // the player's status FollowPlayerStatus last acted on
    // The task whose own file the player plays or holds paused: the task a trim set from the
    // picture belongs to. kNoTask for a converted file, whose times are not the task's, and while
    // nothing plays or is paused (the surface shows the idle picture).
    int m_nPreviewTaskId = kNoTask;
    // The task whose file, its own or its converted one, the player plays or holds paused; kNoTask
    // while nothing does. Play resumes a paused file only for this task.
    int m_nPlayerTaskId = kNoTask;
    // Whether the time controls were filled from the current task after its probe had finished;
    // before that they show its stored trim without a duration.
    bool m_bCurTaskProbed = false;
};
