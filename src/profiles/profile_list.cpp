// The profile list, the current profile's tree and the global output setting.
#include "profile_list.h"

#include "encoder_options.h"
#include "ini.h"
#include "startup.h"

#include <algorithm>

// Only LoadCurrentProfileTree sets g_pParamRoot. Replace the holder's tree through it so that the
// root pointer and the holder stay in step.
CGlobalSetting g_GlobalSetting;
std::map<wxString, wxString> g_ProfileFiles;
CParamTree g_ParamTreeHolder;
CMpegStructs* g_pParamRoot = nullptr;

namespace {

// This lock is recursive because SelectCurrentProfile holds it while it calls
// LoadCurrentProfileTree, which takes it again on the same thread.
std::recursive_mutex g_currentProfileLock;
// The conversion worker looks up output extensions while a dialog may re-read the list.
std::mutex g_profileFilesLock;

// Cuts a text to fit a field whose size counts the terminator. For example, with chars 1000 a
// 1200-character name keeps its first 999 characters.
wxString Clip(const wxString& text, size_t chars) {
    return text.length() < chars ? text : text.Left(chars - 1);
}

} // namespace

void ClearGlobalSetting() {
    auto lock = LockCurrentProfile();
    g_GlobalSetting = CGlobalSetting();
}

std::unique_lock<std::recursive_mutex> LockCurrentProfile() {
    return std::unique_lock<std::recursive_mutex>(g_currentProfileLock);
}

CMpegStructs* LoadCurrentProfileTree(const wxString& file) {
    auto lock = LockCurrentProfile();
    // Load frees the previous tree. Doing this under the lock means a worker's
    // SnapshotCurrentProfile never clones a tree that is being freed.
    g_ParamTreeHolder.Load(file);
    g_pParamRoot = g_ParamTreeHolder.GetRoot();
    return g_pParamRoot;
}

void SelectCurrentProfile(const wxString& name) {
    // The file is looked up before the profile lock is taken. GetProfileFile releases its own lock
    // on return, so here the two locks are never held together.
    const wxString file = GetProfileFile(name);
    auto lock = LockCurrentProfile();
    LoadCurrentProfileTree(file);
    g_GlobalSetting.m_szProfileName = Clip(name, kSettingPathChars);
    g_GlobalSetting.m_szProfilePath = Clip(file, kSettingPathChars);
    // The aspect mode and description are read from the root just loaded, so these steps must
    // follow the load.
    g_GlobalSetting.m_nAspectMode = GetAspectMode(g_pParamRoot);
    g_GlobalSetting.m_szProfileDesc = Clip(GetShowParamFromTree(g_pParamRoot), kSettingTextChars);
}

CurrentProfileSnapshot SnapshotCurrentProfile() {
    auto lock = LockCurrentProfile();
    CurrentProfileSnapshot snapshot;
    // A deep copy shares no node with the holder's tree. A null root gives a null snapshot root.
    snapshot.root.reset(CloneParamNode(g_pParamRoot));
    snapshot.aspectMode = g_GlobalSetting.m_nAspectMode;
    snapshot.profileName = g_GlobalSetting.m_szProfileName;
    snapshot.profilePath = g_GlobalSetting.m_szProfilePath;
    return snapshot;
}

std::vector<ProfileListEntry> ReadProfileList(const wxString& iniPath, int* defaultIndex) {
    std::vector<ProfileListEntry> entries;
    // A damaged count must not make the window read (and list) billions of empty entries.
    const int count = std::min(GetPrivateProfileInt("AllCount", "AllSetNumbers", 10, iniPath), kMaxProfileEntries);
    for (int i = 1; i <= count; ++i) {
        const wxString section = wxString::Format("profile%d", i);
        ProfileListEntry entry;
        entry.name = GetPrivateProfileString(section, "SetName", wxString(), kIniBufferChars, iniPath);
        entry.path = GetPrivateProfileString(section, "Path", wxString(), kIniBufferChars, iniPath);
        {
            // The lock is held only for the write to the map, once per entry.
            std::lock_guard<std::mutex> lock(g_profileFilesLock);
            g_ProfileFiles[entry.name] = entry.path;
        }
        entries.push_back(std::move(entry));
    }
    if (defaultIndex) *defaultIndex = GetPrivateProfileInt("AllSetProfile", "Default", 0, iniPath);
    return entries;
}

wxString GetProfileFile(const wxString& name) {
    std::lock_guard<std::mutex> lock(g_profileFilesLock);
    // operator[] adds an unknown name with an empty path, so the result is then g_strAppDir alone.
    return g_strAppDir + g_ProfileFiles[name];
}

wxString GetProfileTargetType(const wxString& name) {
    const wxString file = GetProfileFile(name);
    wxString type = GetPrivateProfileString("allset", "TargetType", wxString(), kIniBufferChars, file);
    // Trims both ends, so " mp4 " becomes "mp4".
    return type.Trim(true).Trim(false);
}
