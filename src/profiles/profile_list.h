// The profile list ("profile.ini"), the current profile's tree and the global output setting.
#pragma once

#include "param_tree.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>
#include <wx/string.h>

// Field sizes of CGlobalSetting in characters, terminator included.
constexpr size_t kSettingPathChars = 1000; // m_szOutDir, m_szProfileName, m_szProfilePath
constexpr size_t kSettingTextChars = 2001; // m_szExtra, m_szProfileDesc

// The current profile and the output folder for new tasks.
struct CGlobalSetting {
    wxString m_szOutDir;
    wxString m_szProfileName;
    wxString m_szProfilePath; // the application folder followed by the profile's "Path"
    wxString m_szExtra;       // nothing sets it; copied into tasks
    wxString m_szProfileDesc;
    int32_t m_nAspectMode = 0;
};

extern CGlobalSetting g_GlobalSetting;

// Profile name -> parameter file relative to the application folder. Names match with regard to
// case. Read and written by the functions below, which serialise their access; other code
// touches it on the user-interface thread only.
extern std::map<wxString, wxString> g_ProfileFiles;

// The current profile's tree and its root (null until the first profile load). The tree is
// replaced on the user-interface thread; a conversion worker takes a SnapshotCurrentProfile()
// instead of reading these directly.
extern CParamTree g_ParamTreeHolder;
extern CMpegStructs* g_pParamRoot;

// Empties every field of g_GlobalSetting; the start-up calls it before the main dialog runs.
void ClearGlobalSetting();

// Guards g_ParamTreeHolder's tree, g_pParamRoot and g_GlobalSetting's profile fields against a
// worker's snapshot. The user-interface thread holds it while it replaces or edits the current
// tree in place; the lock may be taken again by the same thread.
std::unique_lock<std::recursive_mutex> LockCurrentProfile();

// Loads `file` into g_ParamTreeHolder and sets g_pParamRoot, under the lock. Returns the root.
CMpegStructs* LoadCurrentProfileTree(const wxString& file);

// The window-free steps of choosing the current profile: the file is GetProfileFile(name); its
// tree is loaded as the current one, and g_GlobalSetting gets the name, the file, the aspect
// mode and the description. The output folder is kept.
void SelectCurrentProfile(const wxString& name);

// A copy of the current profile as a conversion worker uses it, taken under the lock: the
// worker owns the tree and may read it while the user changes or edits the profile.
struct CurrentProfileSnapshot {
    ParamTreePtr root; // null when no profile was loaded
    int32_t aspectMode = 0;
    wxString profileName;
    wxString profilePath;
};
CurrentProfileSnapshot SnapshotCurrentProfile();

// One entry of "profile.ini": the name as the profile box shows it and its "Path".
struct ProfileListEntry {
    wxString name;
    wxString path;
};

// The most entries a profile list is read with.
constexpr int kMaxProfileEntries = 1000;

// Reads the list of "profile.ini" at `iniPath` in file order ("AllSetNumbers" of "AllCount",
// default 10; a missing section gives an empty entry) and enters each name and path into
// g_ProfileFiles (a later entry of the same name wins). `defaultIndex`, when given, gets
// "Default" of "AllSetProfile" (default 0).
std::vector<ProfileListEntry> ReadProfileList(const wxString& iniPath, int* defaultIndex);

// The full path of a profile's parameter file: g_strAppDir followed by its entry in
// g_ProfileFiles (an unknown name is entered with an empty path).
wxString GetProfileFile(const wxString& name);

// The output file extension of a profile ("TargetType" of its file's "allset"), without a dot
// and trimmed; empty when the file has none.
wxString GetProfileTargetType(const wxString& name);
