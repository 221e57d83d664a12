// The File Property dialog (template 142).
#include "file_property_dlg.h"

#include "dialog_templates.h"
#include "file_info.h"
#include "msgbox.h"
#include "probe.h"
#include "process.h"
#include "startup.h"
#include "task_item.h"
#include "ui_services_wx.h"
#include "utils.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace {
constexpr int kInfoEditId = 1053;
constexpr int kStartEditId = 1056;
constexpr int kStartSliderId = 1055;
constexpr int kPlayId = 1037;
} // namespace

CFilePropertyDlg::CFilePropertyDlg() : CTemplateDialog(GetFilePropertyTemplate(), nullptr) {}

CFilePropertyDlg::~CFilePropertyDlg() = default;

void CFilePropertyDlg::DoDataExchange() {
    m_wndStartSlider = dynamic_cast<wxSlider*>(GetDlgItem(kStartSliderId));
    m_edStartTime = dynamic_cast<wxTextCtrl*>(GetDlgItem(kStartEditId));
    m_edInfo = dynamic_cast<wxTextCtrl*>(GetDlgItem(kInfoEditId));
}

wxString CFilePropertyDlg::FormatInfo(const wxString& title, const wxString& folder, const wxString& size,
                                      const CFileInfo& info) {
    return wxString::Format(
        " File Name:%s\r\n File Path:%s\r\n File Size:%s\r\n Duration: %s \r\n BitRate:  %s "
        "\r\n Video:  \r\n \tCodec  :     %s  \r\n \tBitRate:     %s  \r\n \tSize   :     %s  "
        "\r\n \tFrame Rate:  %s  \r\n Audio:      \r\n \tCodec  :     %s \r\n \tBitRate:    %s "
        "\r\n \tSample Rate:%s \r\n \tChannel:    %s  \t\t",
        title, folder, size, info.m_szDuration, info.m_szBitrate, info.m_szVideoCodec, info.m_szVideoBitrate,
        info.m_szVideoSize, info.m_szFrameRate, info.m_szAudioCodec, info.m_szAudioBitrate,
        info.m_szSampleRate, info.m_szChannels);
}

wxString CFilePropertyDlg::ProbeWhileItLives(const wxString& path) {
    wxString report;
    std::atomic<bool> done{false};
    std::thread worker;
    try {
        worker = std::thread([&] {
            report = RunInfoProbe(path, "-i ");
            done = true;
        });
    } catch (const std::system_error&) {
        // No thread to spare: probe here, as the window would have waited anyway.
        return RunInfoProbe(path, "-i ");
    }
    {
        // The windows keep painting and show that they are busy. Clicks and keys in this time are
        // not acted on, later either: the dialog that follows would have held them off anyway.
        // No clock is set here: a large file on a busy machine takes what it takes. The encoder
        // bounds its own memory and processor time, and RunInfoProbe ends one that shows no sign
        // of life (neither prints nor uses processor time) for ProbeStallBound().
        wxBusyCursor busy;
        wxWindowDisabler noInput;
        DispatchUntil([&] { return done.load(); });
    }
    worker.join();
    return report;
}

bool CFilePropertyDlg::OnInitDialog() {
    DoDataExchange();
    m_wndStartSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnHScroll(); });
    m_edStartTime->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnChangeStartTime(); });
    GetDlgItem(kPlayId)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlay(); });

    if (std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(m_nTaskId))) {
        const wxString path = task->m_szSrcPath;
        auto probed = std::make_unique<CFileInfo>();
        ParseFileInfo(path, ProbeWhileItLives(path), probed.get());
        StoreFileInfo(task, std::move(probed));
        const CFileInfo info = CopyFileInfo(*task).value_or(CFileInfo());
        m_strFile = path;
        m_edInfo->SetMargins(3, 3);
        m_edInfo->ChangeValue(FormatInfo(task->m_szSrcTitle, task->m_szSrcDir, task->m_szSize, info));
    }
    SetTitle(g_SystemSettings.m_LangTable.Lookup("@100"));
    SetDlgItemText(IDCANCEL, g_SystemSettings.m_LangTable.Lookup("@107"));
    return true;
}

void CFilePropertyDlg::OnHScroll() {
    m_edStartTime->ChangeValue(wxString::Format("%d", m_wndStartSlider->GetValue()));
}

void CFilePropertyDlg::OnChangeStartTime() {
    long value = 0;
    const wxString text = m_edStartTime->GetValue();
    // The leading integer, 0 when there is none.
    size_t end = 0;
    if (end < text.length() && (text[end] == '-' || text[end] == '+')) ++end;
    while (end < text.length() && wxIsdigit(text[end]))
        ++end;
    if (!text.Left(end).ToLong(&value)) value = 0;
    value = std::clamp<long>(value, m_wndStartSlider->GetMin(), m_wndStartSlider->GetMax());
    const wxString clamped = wxString::Format("%ld", value);
    // ChangeValue raises no change notification, so this cannot start itself again.
    if (clamped != text) m_edStartTime->ChangeValue(clamped);
    m_wndStartSlider->SetValue(static_cast<int>(value));
}

void CFilePropertyDlg::OnPlay() {
    const wxString player = g_strAppDir + "cvplayer.exe";
    std::vector<wxString> argv{player};
    if (m_wndStartSlider && m_wndStartSlider->IsShown() && m_wndStartSlider->GetValue() != 0) {
        argv.push_back("-ss");
        argv.push_back(wxString::Format("%d", m_wndStartSlider->GetValue()));
    }
    argv.push_back(m_strFile);
    if (!LaunchDetached(argv))
        AppMessageBox(FormatStrings(g_SystemSettings.m_LangTable.Lookup("@240"), {player}), MB_OK);
}
