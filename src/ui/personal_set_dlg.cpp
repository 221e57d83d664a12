// The Personal Set dialog (template 135).
//
// Fields that a conversion worker reads (source and output path, the follow flag, the own tree,
// the file information) change under g_TaskLock; the worker copies them under the same lock, so
// an edit never reaches a task half-way through its start.
#include "personal_set_dlg.h"

#include "corvane_dlg.h"
#include "encoder_options.h"
#include "file_info.h"
#include "folder_edit.h"
#include "msgbox.h"
#include "open_filter.h"
#include "param_dialog_templates.h"
#include "param_prop_list.h"
#include "paths.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "template_controls.h"
#include "utils.h"
#include "visual_manager.h"
#include "work_area.h"

#include <mutex>
#include <optional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/propgrid/manager.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {
constexpr int kSourceEditId = 1000;
constexpr int kTargetEditId = 1002;
constexpr int kProfileBoxId = 1004;
constexpr int kPropAreaId = 1010;
constexpr int kOpenButtonId = 1011;
constexpr int kOkButtonId = 1020;
constexpr int kCancelButtonId = 2;
constexpr int kUseGlobalId = 1137;

// Texts that the language gives the dialog's controls.
struct ControlKey {
    int id;
    const char* key;
};
const ControlKey kControlKeys[] = {
    {1145, "@48"},          {1146, "@49"}, {1147, "@50"},        {kUseGlobalId, "@51"},    {1157, "@58"},
    {kOpenButtonId, "@59"}, {1158, "@29"}, {kOkButtonId, "@61"}, {kCancelButtonId, "@62"},
};

using TaskLock = std::lock_guard<std::recursive_mutex>;

// The profile box's select-string search from index 0: the second entry to the last, then the
// first; the first entry that begins with `name`, without regard to case. -1 when none.
int FindProfileEntry(const wxChoice* box, const wxString& name) {
    const int count = static_cast<int>(box->GetCount());
    const wxString wanted = name.Lower();
    for (int k = 1; k <= count; ++k) {
        const int i = k % count;
        if (box->GetString(i).Lower().StartsWith(wanted)) return i;
    }
    return -1;
}

// A task's own tree comes with the picture mode its "aspect" cell selects: that is the mode the
// list shows and the one the task converts with. Called with g_TaskLock held.
void TakeOwnTree(CTaskItem& task, ParamTreePtr tree) {
    task.m_nAspectMode = GetAspectMode(tree.get());
    task.m_pParamRoot = std::move(tree);
}

// The message saying why a typed target path cannot be a task's output path; nothing when it can
// be. A relative path would name a file under whatever the working folder happens to be, and a
// path longer than the record holds would be cut into another file. A path within the record's
// 999 characters is within PATH_MAX too (at most four bytes a character). An empty target is left to
// the run, which makes one in the destination folder.
std::optional<wxString> TargetPathProblem(const wxString& target) {
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    if (target.empty()) return std::nullopt;
    if (!wxString(target).Trim(false).StartsWith("/")) return FormatStrings(lang.Lookup("@320"), {target});
    if (!CFixedText<1000>::Fits(target)) return lang.Lookup("@321");
    // A name longer than the file system takes could never be written: the run would fail.
    if (!NamesFitFileSystem(target)) return lang.Lookup("@350");
    // A folder is no file to write: the run would put "_0" beside it.
    if (target.EndsWith("/") || IsFolder(target)) return FormatStrings(lang.Lookup("@322"), {target});
    return std::nullopt;
}

wxString TargetInFolder(const wxString& folder, const wxString& srcPath, const wxString& ext) {
    return PathInFolder(folder, SplitPath(srcPath).name + "." + ext);
}
} // namespace

CPersonalSetDlg::CPersonalSetDlg(wxWindow* parent) : m_pParentWnd(parent) {}

CPersonalSetDlg::~CPersonalSetDlg() = default;

bool CPersonalSetDlg::CreateFromTemplate() {
    if (GetHandle()) return true;
    const DialogTemplateDef& tpl = GetPersonalSetTemplate();
    if (!CreateTemplateWindow(this, m_pParentWnd, tpl)) return false;
    for (const DialogControlDef& def : tpl.controls) {
        if (def.id == kSourceEditId || def.id == kTargetEditId) {
            const wxRect rect = TemplateRect(this, def);
            new CFolderEdit(this, def.id, rect.GetPosition(), rect.GetSize());
        } else {
            CreateTemplateControl(this, def);
        }
    }
    DoDataExchange();
    CVisualManager::Get().Register(this, LookRole::Background);
    m_chkUseGlobal->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseGlobalSetting(); });
    m_btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnButtonOk(); });
    m_btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    m_cbProfile->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelchangeProfile(); });
    m_btnOpen->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOpenSource(); });
    SetEscapeId(kCancelButtonId);
    return true;
}

void CPersonalSetDlg::DoDataExchange() {
    m_edTarget = dynamic_cast<CFolderEdit*>(FindWindow(kTargetEditId));
    m_edSource = dynamic_cast<CFolderEdit*>(FindWindow(kSourceEditId));
    m_cbProfile = dynamic_cast<wxChoice*>(FindWindow(kProfileBoxId));
    m_chkUseGlobal = dynamic_cast<wxCheckBox*>(FindWindow(kUseGlobalId));
    m_stcPropArea = dynamic_cast<wxStaticText*>(FindWindow(kPropAreaId));
    m_btnOk = dynamic_cast<wxButton*>(FindWindow(kOkButtonId));
    m_btnCancel = dynamic_cast<wxButton*>(FindWindow(kCancelButtonId));
    m_btnOpen = dynamic_cast<wxButton*>(FindWindow(kOpenButtonId));
}

int CPersonalSetDlg::DoModal() {
    if (!CreateFromTemplate()) return IDCANCEL;
    OnInitDialog();
    FitTemplateTexts(this, GetPersonalSetTemplate());
    FitHeightToWorkArea(this, m_wndPropList);
    CentreOverOwner(this);
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CPersonalSetDlg::TaskIsListed() const {
    return m_pTask && FindTask(static_cast<unsigned>(m_nTaskId)) == m_pTask;
}

void CPersonalSetDlg::ShowFollowing(bool follows) {
    m_edTarget->Enable(!follows);
    m_cbProfile->Enable(!follows);
    m_chkUseGlobal->SetValue(follows);
}

bool CPersonalSetDlg::OnInitDialog() {
    m_wndPropList = CreateParamPropList(this, m_stcPropArea->GetRect());
    m_wndPropList->MoveAfterInTabOrder(m_cbProfile);
    m_wndPropList->Bind(wxEVT_PG_CHANGING, [this](wxPropertyGridEvent& event) {
        if (m_pTask) CheckPropertyEdit(event, m_pTask.get());
    });
    m_wndPropList->Bind(wxEVT_PG_CHANGED, &CPersonalSetDlg::OnPropertyChanged, this);

    m_pTask = FindTask(static_cast<unsigned>(m_nTaskId));
    if (!m_pTask) return true;

    const bool follows = m_pTask->m_bUseGlobalSetting != 0;
    ShowFollowing(follows);
    FillPropertyList(m_wndPropList, follows ? m_pGlobalRoot : m_pTask->m_pParamRoot.get());
    SetPropListLook(m_wndPropList, follows);

    m_edSource->EnableFileBrowseButton(false);
    m_edTarget->EnableFileBrowseButton(true);

    LoadTaskSettings();
    ApplyLanguage();
    return true;
}

bool CPersonalSetDlg::LoadTaskSettings() {
    if (!m_pTask) return false;
    CTaskItem& task = *m_pTask;
    LoadProfileList(g_strAppDir + "profile.ini");

    if (task.m_bUseGlobalSetting) {
        {
            TaskLock lock(g_TaskLock);
            task.m_szProfileName = g_GlobalSetting.m_szProfileName;
            task.m_szExtra = g_GlobalSetting.m_szExtra;
        }
        m_strOutDir = g_GlobalSetting.m_szOutDir;
        m_strTargetExt = GetProfileTargetType(task.m_szProfileName);
        // Without a global folder the target is left to the saved folder below, never made
        // from the root of the file system.
        const wxString target =
            m_strOutDir.empty()
                ? wxString()
                : MakeUniqueFileName(TargetInFolder(m_strOutDir, task.m_szSrcPath, m_strTargetExt));
        TaskLock lock(g_TaskLock);
        task.m_szOutPath = target;
        task.m_pParamRoot.reset();
    } else {
        m_edSource->SetValue(task.m_szSrcPath);
        m_edTarget->SetValue(task.m_szOutPath);
    }

    if (task.m_szProfileName.IsEmpty()) {
        int defaultIndex = 0;
        ReadProfileList(g_strAppDir + "profile.ini", &defaultIndex);
        if (defaultIndex >= 0 && defaultIndex < static_cast<int>(m_cbProfile->GetCount()))
            m_cbProfile->SetSelection(defaultIndex);
        m_strTargetExt = GetProfileTargetType(m_cbProfile->GetStringSelection());
    } else {
        const wxString name = wxString(task.m_szProfileName.Get()).Trim(false);
        if (m_strTargetExt.empty()) m_strTargetExt = GetProfileTargetType(name);
        const int entry = FindProfileEntry(m_cbProfile, name);
        if (entry >= 0) m_cbProfile->SetSelection(entry);
    }

    if (task.m_szOutPath.IsEmpty()) {
        if (m_strOutDir.empty()) m_strOutDir = g_SystemSettings.GetSavedPath();
        if (!m_strOutDir.empty()) {
            if (!m_strOutDir.EndsWith("/")) m_strOutDir += "/";
            const wxString folder = CreateFolderPath(m_strOutDir);
            if (folder.empty()) return false;
            m_strOutDir = folder.EndsWith("/") ? folder : folder + "/";
            const wxString target =
                MakeUniqueFileName(TargetInFolder(m_strOutDir, task.m_szSrcPath, m_strTargetExt));
            {
                TaskLock lock(g_TaskLock);
                task.m_szOutPath = target;
            }
        }
        m_edTarget->SetValue(task.m_szOutPath);
    } else {
        wxString target = MakeUniqueFileName(task.m_szOutPath);
        target.Trim(false);
        {
            TaskLock lock(g_TaskLock);
            task.m_szOutPath = target;
        }
        m_edTarget->SetValue(task.m_szOutPath);
    }

    if (!task.m_szSrcPath.IsEmpty()) m_edSource->SetValue(task.m_szSrcPath);
    return true;
}

bool CPersonalSetDlg::LoadProfileList(const wxString& iniPath) {
    int defaultIndex = 0;
    const std::vector<ProfileListEntry> entries = ReadProfileList(iniPath, &defaultIndex);
    m_cbProfile->Clear();
    for (size_t i = 0; i < entries.size(); ++i)
        m_cbProfile->Insert(entries[i].name,
                            std::min<unsigned>(static_cast<unsigned>(i), m_cbProfile->GetCount()));
    if (!m_pTask) return true;
    if (m_pTask->m_bUseGlobalSetting) {
        if (defaultIndex >= 0 && defaultIndex < static_cast<int>(m_cbProfile->GetCount()))
            m_cbProfile->SetSelection(defaultIndex);
    } else {
        const int entry = FindProfileEntry(m_cbProfile, wxString(m_pTask->m_szProfileName.Get()).Trim(false));
        if (entry >= 0) m_cbProfile->SetSelection(entry);
    }
    return true;
}

void CPersonalSetDlg::ApplyLanguage() {
    const CLangTable& lang = g_SystemSettings.m_LangTable;
    for (const ControlKey& k : kControlKeys)
        if (wxWindow* window = FindWindow(k.id)) window->SetLabel(lang.Lookup(k.key));
    SetTitle(lang.Lookup("@95"));
}

void CPersonalSetDlg::OnUseGlobalSetting() {
    if (!m_pTask) return;
    CTaskItem& task = *m_pTask;
    bool freshTree = false;
    if (!task.m_bUseGlobalSetting) {
        ShowFollowing(true);
        TaskLock lock(g_TaskLock);
        task.m_bUseGlobalSetting = 1;
    } else {
        ShowFollowing(false);
        ParamTreePtr copy;
        if (!task.m_pParamRoot) {
            auto profileLock = LockCurrentProfile();
            copy.reset(CloneParamNode(m_pGlobalRoot));
        }
        TaskLock lock(g_TaskLock);
        task.m_bUseGlobalSetting = 0;
        if (copy) {
            TakeOwnTree(task, std::move(copy));
            freshTree = true;
        }
    }
    // A fresh copy is what the task's edits now go into, so the list shows it.
    if (freshTree) FillPropertyList(m_wndPropList, task.m_pParamRoot.get());
    SetPropListLook(m_wndPropList, task.m_bUseGlobalSetting != 0);
    LoadTaskSettings();
}

void CPersonalSetDlg::OnSelchangeProfile() {
    if (!m_pTask) return;
    CTaskItem& task = *m_pTask;
    const wxString name = m_cbProfile->GetStringSelection();
    CParamTree tree;
    tree.Load(GetProfileFile(name));
    FillPropertyList(m_wndPropList, tree.GetRoot());
    m_strTargetExt = GetProfileTargetType(name);

    wxString target;
    if (!task.m_szOutPath.IsEmpty()) {
        const SplitPathParts parts = SplitPath(task.m_szOutPath);
        target = MakeUniqueFileName(
            wxString::Format("%s%s%s.%s", parts.drive, parts.folder, parts.name, m_strTargetExt));
    }
    m_edTarget->SetValue(target);

    TaskLock lock(g_TaskLock);
    task.m_szOutPath = target;
    task.m_bUseGlobalSetting = 0;
    // The task takes the tree whole; its old tree goes now, once.
    TakeOwnTree(task, tree.Release());
}

void CPersonalSetDlg::OnPropertyChanged(wxPropertyGridEvent& event) {
    if (!m_pTask) return;
    ApplyPropertyToParam(event.GetProperty(), m_pTask.get(), m_wndPropList);
}

void CPersonalSetDlg::OnButtonOk() {
    // A task whose row went while the dialog was open is no longer anybody's: nothing is stored.
    if (!m_pMainDlg || !TaskIsListed()) {
        EndModal(wxID_OK);
        return;
    }
    CTaskItem& task = *m_pTask;
    // A target that cannot be stored as typed keeps the dialog open with nothing stored, so the
    // user can mend it.
    if (!task.m_bUseGlobalSetting) {
        if (const std::optional<wxString> problem = TargetPathProblem(m_edTarget->GetValue())) {
            AppMessageBox(*problem, MB_OK | MB_ICONWARNING);
            m_edTarget->SetFocus();
            return;
        }
    }
    const wxString source = m_edSource->GetValue();
    const bool newSource = source != task.m_szSrcPath.Get() && CFixedText<1000>::Fits(source);
    if (newSource) {
        const SplitPathParts parts = SplitPath(source);
        const wxString report = RunInfoProbe(source, "-i ");
        auto info = std::make_unique<CFileInfo>();
        ParseFileInfo(source, report, info.get());
        const int duration = DurationSecondsOf(*info);
        {
            TaskLock lock(g_TaskLock);
            SetTaskSourcePath(task, source);
            task.m_szSrcTitle = parts.name;
            task.m_szSrcDir = parts.drive + parts.folder;
            task.m_szSrcExt = GetFileExt(source).Lower();
        }
        StoreFileInfo(m_pTask, std::move(info), duration);
    }
    if (!task.m_bUseGlobalSetting) {
        {
            TaskLock lock(g_TaskLock);
            task.m_szOutPath = m_edTarget->GetValue();
            task.m_szProfileName = m_cbProfile->GetStringSelection();
            task.m_szSrcExt = m_strTargetExt;
        }
        m_pMainDlg->RefreshTaskRow(m_nTaskId);
    } else if (newSource) {
        m_pMainDlg->RefreshTaskRow(m_nTaskId);
    }
    EndModal(wxID_OK);
}

void CPersonalSetDlg::OnOpenSource() {
    wxFileDialog dialog(this, "Select Input File", wxString(), wxString(),
                        OpenFilterToWildcard(g_pszOpenFilter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    MatchNamesInAnyEncoding(dialog, g_pszOpenFilter);
    if (dialog.ShowModal() != wxID_OK) return;
    m_edSource->SetValue(dialog.GetPath());
}
