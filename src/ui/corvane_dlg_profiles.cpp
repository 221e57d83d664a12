// The profile box: filling it from "profile.ini" and choosing the current profile.
#include "corvane_dlg.h"

#include "msgbox.h"
#include "param_prop_list.h"
#include "profile_list.h"
#include "startup.h"

#include <exception>
#include <wx/choice.h>

bool CCorvaneDlg::LoadProfiles(const wxString& iniPath) {
    try {
        int defaultIndex = 0;
        const std::vector<ProfileListEntry> entries = ReadProfileList(iniPath, &defaultIndex);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Inserted at its position, so the box keeps the file's order; it is not emptied first.
            const unsigned pos = std::min<unsigned>(static_cast<unsigned>(i), m_cbProfile->GetCount());
            m_cbProfile->Insert(entries[i].name, pos);
        }
        // A "Default" beyond the last entry selects nothing: the current profile is then nameless.
        const bool valid = defaultIndex >= 0 && static_cast<unsigned>(defaultIndex) < m_cbProfile->GetCount();
        m_cbProfile->SetSelection(valid ? defaultIndex : wxNOT_FOUND);
        const wxString name = m_cbProfile->GetSelection() == wxNOT_FOUND ? wxString() : m_cbProfile->GetStringSelection();

        SelectCurrentProfile(name);
        {
            auto lock = LockCurrentProfile();
            g_GlobalSetting.m_szOutDir = g_SystemSettings.GetSavedPath();
        }
        FillPropertyList(m_wndPropList, g_pParamRoot);
        return true;
    } catch (const std::exception&) {
    } catch (...) {
    }
    AppMessageBox("Error CCorvaneDlg::LoadProfiles()!", MB_OK);
    return false;
}

void CCorvaneDlg::OnSelchangeProfile() {
    const int selection = m_cbProfile->GetSelection();
    const wxString name = selection == wxNOT_FOUND ? wxString() : m_cbProfile->GetString(selection);
    // The output folder stays; the tree, name, file, picture mode and description change.
    SelectCurrentProfile(name);
    FillPropertyList(m_wndPropList, g_pParamRoot);
}
