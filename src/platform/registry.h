// The per-user registry of the framework and control kit, kept in a wxFileConfig file.
#pragma once

#include <wx/string.h>

// The program's registry key, which the application and the tests that stand in for it set.
inline constexpr char kRegistryKey[] = "Zarvo Video Applications1";

// Sets the registry key (the vendor folder) under which the application keeps its values.
void SetRegistryKey(const wxString& key);

// Puts the registry's files below `folder` instead of $XDG_CONFIG_HOME (tests).
void SetRegistryFolderForTesting(const wxString& folder);

// The file that holds the values: <config home>/<registry key>/<application name>.conf.
wxString GetRegistryFile();

int GetRegistryInt(const wxString& section, const wxString& entry, int def);
bool WriteRegistryInt(const wxString& section, const wxString& entry, int value);
