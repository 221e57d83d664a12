// The settings object over "ZarvoSoft.ini" in the application folder.
#pragma once

#include "langtable.h"

#include <atomic>
#include <cstdint>
#include <wx/string.h>

using BYTE = std::uint8_t;

class CSystemSettings {
  public:
    CSystemSettings() = default;
    virtual ~CSystemSettings() = default;

    bool Load();
    bool ReadIni();

    bool SetSavedPath(const wxString& folder);
    wxString GetSavedPath() const { return m_strSavedPath; }

    bool SetProcessLevel(int level);
    int GetProcessLevel() const { return m_nProcessLevel.load(); }

    void SetLanguage(int index);
    int GetLanguageIndex() const;

    wxString GetOldAssociation();

    void SetIniMode(BYTE flag);
    BYTE GetIniMode() const { return m_bIniMode; }

    BYTE GetHidePreview() const { return m_bHidePreview; }
    void SetHidePreview(BYTE flag);

    wxString m_strIniPath;
    wxString m_strLanguageFile;
    CLangTable m_LangTable;
    wxString m_strSavedPath;
    wxString m_strExeDir;
    // Read by the conversion worker while the user-interface thread may store a new level.
    std::atomic<int> m_nProcessLevel{0};
    wxString m_strOldAssociation;
    wxString m_strRunMode;
    BYTE m_bIniMode = 0;
    BYTE m_bHidePreview = 0;

  private:
    // Writes one key of the section; says once when the file is there but cannot be read or
    // may not be written.
    bool Write(const wxString& key, const wxString& value);
    bool m_bToldNotSaved = false;
};

// The language keys of the settings file, by language index 0 to 6.
extern const wchar_t* const g_LanguageKeys[7];
