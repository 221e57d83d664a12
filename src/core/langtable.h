// The current language file and the lookup of texts by their "@" keys.
#pragma once

#include <mutex>
#include <wx/string.h>

class CLangTable {
public:
    CLangTable() = default;
    virtual ~CLangTable() = default;

    // Points the table at <application folder>/Lang/<name>; nothing is opened or checked.
    void SetFile(const wxString& name);

    // The text of `key`, read from the file anew on every call and trimmed at both ends; keys
    // starting with "@" live in the section "LANG", others in "menu". Empty when missing.
    wxString Lookup(const wxString& key) const;

    // The full path of the current language file.
    wxString GetFile() const;

private:
    // Lookups come from workers too; the path is always read and replaced whole.
    mutable std::mutex m_lock;
    wxString m_strFile;
};
