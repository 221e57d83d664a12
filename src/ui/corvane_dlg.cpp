// The main dialog: its controls from template 102, the binding of its members and its initialisation.
#include "corvane_dlg.h"

#include "command_ids.h"
#include "file_icons.h"
#include "folder_edit.h"
#include "help_viewer.h"
#include "image_button.h"
#include "images.h"
#include "list_ctrl_ex.h"
#include "main_dialog_template.h"
#include "menu_bar.h"
#include "menus.h"
#include "param_prop_list.h"
#include "profile_list.h"
#include "progress_ctrl_ex.h"
#include "seek_slider.h"
#include "startup.h"
#include "static_ex.h"
#include "status_bar_ex.h"
#include "resource_strings.h"
#include "time_span_ctrl.h"
#include "visual_manager.h"
#include "work_area.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/propgrid/manager.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

int g_nPopupIndex = 0;

namespace {
constexpr int kMenuBarId = 0xE806;
constexpr int kStatusBarId = 0xE801;
const wxSize kMinWindowSize(740, 600);
// Room for the window manager's title bar and borders, which are not known before the window
// first maps: a window whose frame would not fit the work area is squeezed by the window manager.
const wxSize kFrameAllowance(16, 48);

// The template ids whose controls are the image buttons of the window.
bool IsImageButtonId(int id) {
    switch (id) {
    case 1068: case 32778: case 32791: case 32779: case 57665: case 1039: case 1045:
    case 1183: case 1184: case 1186: case 1192: case 1194: case 1195: case 1204:
        return true;
    default:
        return false;
    }
}

// The preview surface: a panel with a window of its own, so that the player can draw into it,
// showing the idle picture centred while nothing plays.
class CPreviewSurface : public wxPanel {
public:
    CPreviewSurface(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
        : wxPanel(parent, id, pos, size, wxBORDER_SUNKEN) {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_idle = LoadBitmapResource(IDB_PREVIEW_IDLE);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            if (!m_idle.IsOk()) return;
            wxSize client = GetClientSize();
            dc.DrawBitmap(m_idle, (client.x - m_idle.GetWidth()) / 2, (client.y - m_idle.GetHeight()) / 2, true);
        });
    }

    // A picture, not a control: Tab passes it by.
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    wxBitmap m_idle;
};
} // namespace

CCorvaneDlg::CCorvaneDlg(wxWindow* parent) {
    // The window itself comes with CreateDialog; only the parent is kept.
    m_pParentWnd = parent;
    m_hIcon = LoadIconBundleResource(IDR_MAINFRAME);
    m_pCmdFrame.reset();
    m_nSelCount = m_nTaskCount = 0;
    m_nLastTaskId = 0;
    m_nPreviewState = kPreviewNoPlayer;
    m_nPrevTaskId = 0;
    m_bConvertSelected = 0;
    m_bConverting = 0;
    m_bStopRequested = 0;
    m_nAppLook = CVisualManager::LoadStoredLook();
}

CCorvaneDlg::~CCorvaneDlg() {
    // A worker still running reaches into the window: it is stopped and waited for first.
    EndConvertRunForDestroy();
    StopPreviewForDestroy();
    // The list must not keep pointing at the icons once they go.
    if (m_wndTaskList) m_wndTaskList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
    m_pHelpViewer.reset();
    m_pCmdFrame.reset();
}

bool CCorvaneDlg::CreateDialog() {
    if (GetHandle()) return true;
    const DialogTemplateDef& tpl = GetMainDialogTemplate();
    if (!wxDialog::Create(m_pParentWnd, wxID_ANY, wxString::FromUTF8(tpl.caption), wxDefaultPosition,
                          wxDefaultSize,
                          wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxMINIMIZE_BOX |
                              wxMAXIMIZE_BOX))
        return false;
    // The window opens inside the screen's work area, its frame included, on a small screen below
    // its usual minimum.
    const wxSize area = GetWorkArea(this).GetSize() - kFrameAllowance;
    SetMinSize(wxSize(std::min(kMinWindowSize.x, area.x), std::min(kMinWindowSize.y, area.y)));
    wxSize size = ConvertDialogToPixels(wxSize(tpl.cx, tpl.cy));
    SetClientSize(wxSize(std::max(size.x, kMinWindowSize.x), std::max(size.y, kMinWindowSize.y)));
    const wxSize outer = GetSize();
    if (outer.x > area.x || outer.y > area.y) SetSize(std::min(outer.x, area.x), std::min(outer.y, area.y));
    Centre();
    CreateControls();
    DoDataExchange();
    ArrangeTabOrder();
    // The window's face and the folder edit's margin follow the look.
    CVisualManager::Get().Register(this, LookRole::Background);
    CVisualManager::Get().Register(m_edDestination, LookRole::Background);
    Bind(wxEVT_CHAR_HOOK, &CCorvaneDlg::OnCharHook, this);
    Bind(wxEVT_SIZE, &CCorvaneDlg::OnSize, this);
    Bind(wxEVT_CONTEXT_MENU, &CCorvaneDlg::OnContextMenu, this);
    OnInitDialog();
    m_bInitialised = true;
    return true;
}

int CCorvaneDlg::DoModal() {
    if (!CreateDialog()) return -1;
    return ShowModal();
}

void CCorvaneDlg::CreateControls() {
    const DialogTemplateDef& tpl = GetMainDialogTemplate();
    for (const DialogControlDef& def : tpl.controls) {
        const wxPoint pos = ConvertDialogToPixels(wxPoint(def.x, def.y));
        const wxSize size = ConvertDialogToPixels(wxSize(def.cx, def.cy));
        const wxString text = wxString::FromUTF8(def.text);
        // Window ids stay below 0x7FFF: the template's ids above pass through the command mapping.
        const int wid = ToWxId(def.id);
        wxWindow* window = nullptr;
        if (def.id == 1014 || def.id == 1001) {
            window = new CTimeSpanCtrl(this, wid, pos, size);
        } else if (def.kind == DlgControlKind::PushButton && IsImageButtonId(def.id)) {
            window = new CImageButton(this, wid, text, pos, size);
        } else {
            switch (def.kind) {
            case DlgControlKind::ListView:
                window = new CListCtrlEx(this, wid, pos, size,
                                         wxLC_REPORT | wxLC_NO_SORT_HEADER | wxBORDER_SUNKEN);
                break;
            case DlgControlKind::PushButton:
                window = new wxButton(this, wid, text, pos, size);
                break;
            case DlgControlKind::ComboBox:
                window = new wxChoice(this, wid, pos, wxSize(size.x, -1));
                break;
            case DlgControlKind::Edit:
                if (def.id == 1040)
                    window = new CFolderEdit(this, wid, pos, size);
                else
                    window = new wxTextCtrl(this, wid, text, pos, size,
                                            (def.style & kDlgMultiLine) ? wxTE_MULTILINE : 0);
                break;
            case DlgControlKind::ProgressBar:
                window = new CProgressCtrlEx(this, wid, pos, size);
                break;
            case DlgControlKind::Trackbar:
                window = new CSeekSlider(this, wid, pos, size);
                break;
            case DlgControlKind::GroupBox:
                window = new wxStaticBox(this, wid, text, pos, size);
                break;
            case DlgControlKind::CheckBox:
                break; // template 102 has none
            case DlgControlKind::Static:
                if (def.id == 1177)
                    window = new CPreviewSurface(this, wid, pos, size);
                else if (def.id == 1182 || def.id == 1048 || def.id == 1049)
                    window = new CStaticEx(this, wid, text, pos, size);
                else if (def.id == 1188 || def.id == 1207)
                    window = new wxStaticLine(this, wid, pos, size, wxLI_HORIZONTAL);
                else if (def.style & kDlgBitmap)
                    window = new wxStaticBitmap(this, wid, wxBitmap(), pos, size);
                else
                    window = new wxStaticText(this, wid, text, pos, size, wxST_NO_AUTORESIZE);
                break;
            }
        }
        if (!window) continue;
        // The layout places every control itself: the template's size is no minimum, so a best
        // size is what the control's text needs.
        window->SetMinSize(wxDefaultSize);
        if (!def.shown) window->Hide();
    }
}

namespace {
template <typename T>
void BindControl(const CCorvaneDlg* dialog, int id, T** member) {
    *member = dynamic_cast<T*>(dialog->GetDlgItem(id));
    wxASSERT_MSG(*member, wxString::Format("control %d of template 102 has the wrong kind", id));
}
} // namespace

void CCorvaneDlg::DoDataExchange() {
    BindControl(this, 1014, &m_ctlStartTime);
    BindControl(this, 1001, &m_ctlStopTime);
    BindControl(this, 32791, &m_btnProperty);
    BindControl(this, 1008, &m_edMultiLine);
    BindControl(this, 1005, &m_stcPropListPlace);
    BindControl(this, 1002, &m_stcStatusBarPlace);
    BindControl(this, 1000, &m_stcMenuBarPlace);
    BindControl(this, 1195, &m_btnPause);
    BindControl(this, 1192, &m_btnStop);
    BindControl(this, 1194, &m_btnPlay);
    BindControl(this, 1189, &m_stcInput);
    BindControl(this, 1188, &m_stcLine);
    BindControl(this, 1186, &m_btnConvertSelected);
    BindControl(this, 1184, &m_btnSetStop);
    BindControl(this, 1183, &m_btnSetStart);
    BindControl(this, 1180, &m_stcArrow2);
    BindControl(this, 1111, &m_stcArrow1);
    BindControl(this, 1182, &m_stcTime);
    BindControl(this, 1185, &m_wndSeekSlider);
    BindControl(this, 1179, &m_btnDown);
    BindControl(this, 1178, &m_btnUp);
    BindControl(this, 1177, &m_wndPreview);
    BindControl(this, 1040, &m_edDestination);
    BindControl(this, 1079, &m_stcBitmap);
    BindControl(this, 1204, &m_btnStopConvert);
    BindControl(this, 1045, &m_btnConvertAll);
    BindControl(this, 1044, &m_btnExplore);
    BindControl(this, 1039, &m_btnDetail);
    BindControl(this, 1049, &m_stcDestination);
    BindControl(this, 57665, &m_btnExit);
    BindControl(this, 32781, &m_btnOptions);
    BindControl(this, 32779, &m_btnTaskInfo);
    BindControl(this, 32778, &m_btnDelete);
    BindControl(this, 32771, &m_btnOpen);
    BindControl(this, 32773, &m_btnSaveTask);
    BindControl(this, 32772, &m_btnNew);
    BindControl(this, 1068, &m_btnAddFile);
    BindControl(this, 1062, &m_wndProgress);
    BindControl(this, 1043, &m_wndEditCtrl);
    BindControl(this, 1038, &m_cbProfile);
    BindControl(this, 1047, &m_wndTaskList);
}

wxWindow* CCorvaneDlg::GetDlgItem(int id) const { return FindWindow(ToWxId(id)); }

void CCorvaneDlg::PlaceOver(wxWindow* window, wxWindow* placeholder) {
    if (!window || !placeholder) return;
    window->SetSize(placeholder->GetRect());
    window->Raise();
}

void CCorvaneDlg::BuildMenuBar() {
    m_wndMenuBar->LoadMenu(*m_menuMain);
    PlaceOver(m_wndMenuBar, m_stcMenuBarPlace);
}

bool CCorvaneDlg::OnInitDialog() {
    // The desktop gives this window no system menu of its own, so there is no About entry to add.

    SetIcons(m_hIcon);

    m_wndMenuBar = new CMenuBarCtrl(this, ToWxId(kMenuBarId));
    m_menuMain = LoadMenuResource(IDR_MAINMENU);
    TranslateMenu(m_menuMain.get());
    BuildMenuBar();

    // The command router takes the hidden frame's place: the bar, the context menu and the
    // buttons hand their commands and update queries to this dialog through it.
    m_pCmdFrame = std::make_unique<CCommandRouter>(this);
    m_pCmdFrame->AttachMenuBar(m_wndMenuBar);
    m_wndMenuBar->SetCommandTarget(this);
    BindCommandTable();

    m_wndStatusBar = new CStatusBarEx(this, ToWxId(kStatusBarId));
    const int indicators[] = {IDS_INDICATOR_0, IDS_INDICATOR_1, IDS_INDICATOR_2, IDS_INDICATOR_3};
    m_wndStatusBar->SetIndicators(indicators, 4);
    // The task and selection counts show up to five digits whole.
    m_wndStatusBar->FitPaneTo(2, "99999");
    m_wndStatusBar->FitPaneTo(3, "99999");
    PlaceOver(m_wndStatusBar, m_stcStatusBarPlace);
    m_wndStatusBar->SetPaneStyle(0, CStatusBarEx::SBPS_NOBORDERS);
    m_wndStatusBar->SetPaneStyle(1, CStatusBarEx::SBPS_STRETCH | CStatusBarEx::SBPS_NOBORDERS);
    m_wndStatusBar->SetPaneText(0, wxString());

    const unsigned timeFields = CTimeSpanCtrl::DTS_HOURSMINS | CTimeSpanCtrl::DTS_SECONDS | CTimeSpanCtrl::DTS_SPIN;
    const unsigned timeMask = timeFields | CTimeSpanCtrl::DTS_DAYS;
    m_ctlStartTime->SetState(timeFields, timeMask);
    m_ctlStopTime->SetState(timeFields, timeMask);

    m_wndPropList = CreateHeadedPropList(this, m_stcPropListPlace->GetRect());
    if (wxPropertyGrid* grid = m_wndPropList->GetGrid()) {
        grid->SetCellBackgroundColour(ColourFromRef(0xFEF3E4));
        grid->SetCellTextColour(ColourFromRef(0xA5462E));
        grid->SetCaptionBackgroundColour(ColourFromRef(0xD1ECC8));
        grid->SetCaptionTextColour(ColourFromRef(0x316621));
        grid->SetLineColour(ColourFromRef(0xFF9F9F));
    }
    // The description area is the manager's own face with its two labels on it.
    m_wndPropList->SetBackgroundColour(ColourFromRef(0xD8E5FF));
    for (wxWindow* child : m_wndPropList->GetChildren())
        if (dynamic_cast<wxStaticText*>(child)) child->SetForegroundColour(ColourFromRef(0x000080));
    m_wndPropList->Refresh();
    BindPropListEvents();

    const wxSize client = GetClientSize();
    LayoutControls(client.x, client.y);
    SetupButtons();

    m_wndTaskList->SetSingleStyle(wxLC_HRULES | wxLC_VRULES);
    const int charWidth = GetCharWidth();
    m_wndTaskList->CreateProgress(kStatusColumn);
    struct Column {
        const char* key;
        wxListColumnFormat format;
        int chars;
    };
    static const Column kColumns[] = {
        {"@13", wxLIST_FORMAT_LEFT, 14},  {"@14", wxLIST_FORMAT_RIGHT, 10}, {"@16", wxLIST_FORMAT_LEFT, 20},
        {"@17", wxLIST_FORMAT_CENTRE, 10}, {"@18", wxLIST_FORMAT_LEFT, 18}, {"@19", wxLIST_FORMAT_LEFT, 15},
        {"@20", wxLIST_FORMAT_LEFT, 100}, {nullptr, wxLIST_FORMAT_LEFT, 0},
    };
    for (int i = 0; i < 8; ++i) {
        const Column& c = kColumns[i];
        wxString title = c.key ? g_SystemSettings.m_LangTable.Lookup(c.key) : wxString();
        m_wndTaskList->InsertColumn(i, title, c.format, c.chars * charWidth);
    }

    g_strAppDir = g_SystemSettings.m_strExeDir;

    LoadProfiles(g_strAppDir + "profile.ini");

    m_edDestination->EnableFolderBrowseButton(true);
    m_edDestination->SetValue(g_SystemSettings.GetSavedPath());

    UpdateTitle();
    ApplyLanguage();

    m_pFileIcons = std::make_unique<CFileIconCache>();
    if (wxImageList* icons = m_pFileIcons->GetImageList()) m_wndTaskList->SetImageList(icons, wxIMAGE_LIST_SMALL);

    // The player library (and the media framework under it) starts once the window is on screen:
    // the user sees the window without waiting for it.
    CallAfter([this] { InitPlayer(); });

    m_nCurTaskId = kNoTask;
    m_bConverting = 0;

    StartFileReceivers();
    // One batch: the list is drawn and the probes start once every path is in.
    BeginAddBatch();
    for (const wxString& path : g_CmdLineFiles) AddFile(path);
    EndAddBatch();

    OnApplicationLook(m_nAppLook);

    m_edMultiLine->SetMargins(3, -1);

    m_wndTaskList->SetFocus();
    return false;
}

void CCorvaneDlg::UpdateTitle() {
    g_strWindowTitle = g_strProductTitle;
    if (!g_strWindowTitle.empty()) SetTitle(g_strWindowTitle);
}
