// Language file lookups.
#include "langtable.h"

#include "ini.h"
#include "paths.h"

// The path is built before the lock is taken, so the lock guards only the store.
void CLangTable::SetFile(const wxString& name) {
    wxString path = GetExecutableFolder() + "Lang/" + name;
    std::lock_guard<std::mutex> lock(m_lock);
    m_strFile = path;
}

wxString CLangTable::GetFile() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strFile;
}

// The lock is held only while GetFile copies the path, not while the file is read.
wxString CLangTable::Lookup(const wxString& key) const {
    const wxString section = key.StartsWith("@") ? "LANG" : "menu";
    return GetPrivateProfileString(section, key, wxString(), kIniBufferChars, GetFile()).Strip(wxString::both);
}
