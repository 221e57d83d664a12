// Reading and writing the settings file.
#include "settings.h"

#include "ini.h"
#include "msgbox.h"
#include "paths.h"
#include "textfile.h"
#include "utils.h"

namespace {
const wxString kSection = "SYSTEM";

wxString ReadText(const wxString& file, const wxString& key) {
    return GetPrivateProfileString(kSection, key, wxString(), kIniBufferChars, file);
}

BYTE ReadFlag(const wxString& file, const wxString& key) {
    return GetPrivateProfileInt(kSection, key, 0, file) >= 1 ? 1 : 0;
}
} // namespace

const wchar_t* const g_LanguageKeys[7] = {L"LANGENG", L"LANGCHI", L"LANJAPAN", L"LANBIG5",
                                          L"LANFRENCH", L"LANGERMAN", L"LANSPANISH"};

bool CSystemSettings::Load() {
    // Every file of the application folder is found from this one folder, whatever its length.
    m_strExeDir = GetExecutableFolder();
    m_strIniPath = m_strExeDir + "ZarvoSoft.ini";
    ReadIni();
    m_LangTable.SetFile(m_strLanguageFile);
    return true;
}

bool CSystemSettings::ReadIni() {
    // A folder cut short would be another folder: new tasks would go where the user never chose.
    // A folder whose name ends in a blank is written in quotes, so it comes back whole.
    m_strSavedPath = UnquotedIniValue(
        GetPrivateProfileString(kSection, "SavedPath", wxString(), kIniWholeValueChars, m_strIniPath));
    m_nProcessLevel = GetPrivateProfileInt(kSection, "PROCSEE_LEVEL", 0, m_strIniPath);
    m_strLanguageFile = ReadText(m_strIniPath, "DefauitLan").Strip(wxString::leading);
    m_strRunMode = ReadText(m_strIniPath, "RUNMODE").Strip(wxString::both);
    m_bIniMode = ReadFlag(m_strIniPath, "INIMODE");
    m_bHidePreview = ReadFlag(m_strIniPath, "HIDEPREW");
    return true;
}

bool CSystemSettings::Write(const wxString& key, const wxString& value) {
    if (WritePrivateProfileString(kSection, key, value, m_strIniPath)) return true;
    // The write left alone a file it could not read or may not write (read-only, a FIFO, a
    // device, a file far too large); the user learns once that settings are not kept.
    if (!m_bToldNotSaved && FileSizeBytes(m_strIniPath) >= 0 &&
        (!ReadFileBytes(m_strIniPath) || !MayReplaceFile(m_strIniPath))) {
        m_bToldNotSaved = true;
        wxString format = m_LangTable.Lookup("@332");
        // Before a language file is chosen there is no text to look up.
        if (format.empty())
            format = "The settings file \"%s\" cannot be changed: it is read-only, or it cannot be read. It is "
                     "left as it is, and changed settings are not saved.";
        AppMessageBox(FormatStrings(format, {m_strIniPath}), MB_OK | MB_ICONWARNING);
    }
    return false;
}

bool CSystemSettings::SetSavedPath(const wxString& folder) {
    m_strSavedPath = folder;
    return Write("SavedPath", QuotedIniValue(folder));
}

bool CSystemSettings::SetProcessLevel(int level) {
    if (level < 0 || level > 4) return false;
    m_nProcessLevel = level;
    return Write("PROCSEE_LEVEL", wxString::Format("%d", level));
}

void CSystemSettings::SetLanguage(int index) {
    wxString name;
    if (index >= 0 && index <= 6) {
        name = ReadText(m_strIniPath, g_LanguageKeys[index]).Strip(wxString::leading);
        Write("DefauitLan", name);
    }
    m_LangTable.SetFile(name);
}

int CSystemSettings::GetLanguageIndex() const {
    const wxString current = ReadText(m_strIniPath, "DefauitLan").Strip(wxString::leading);
    // Every match counts, so among keys naming the same file the last in this order wins.
    static const int order[] = {1, 0, 2, 3, 4, 5, 6};
    int result = 0;
    for (int index : order) {
        if (ReadText(m_strIniPath, g_LanguageKeys[index]).Strip(wxString::leading) == current) result = index;
    }
    return result;
}

wxString CSystemSettings::GetOldAssociation() {
    m_strOldAssociation = ReadText(m_strIniPath, "OLDASSOCIATIONREG").Strip(wxString::both);
    return m_strOldAssociation;
}

void CSystemSettings::SetIniMode(BYTE flag) {
    m_bIniMode = flag;
    Write("INIMODE", flag ? "1" : "0");
}

void CSystemSettings::SetHidePreview(BYTE flag) {
    m_bHidePreview = flag;
    Write("HIDEPREW", flag ? "1" : "0");
}
