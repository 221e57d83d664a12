// Registry values in a file below the XDG configuration folder.
#include "registry.h"

#include "codepage.h"
#include "msgbox.h"
#include "paths.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/wfstream.h>

namespace {
std::mutex g_registryLock;
wxString g_registryKey;
wxString g_registryFolder;

wxString ConfigHome() {
    if (!g_registryFolder.empty()) return g_registryFolder;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') return FromUtf8Lenient(xdg);
    const char* home = std::getenv("HOME");
    return FromUtf8Lenient(home ? home : "/tmp") + "/.config";
}

wxString FileLocked() { return ConfigHome() + "/" + g_registryKey + "/" + GetApplicationName() + ".conf"; }

std::unique_ptr<wxFileConfig> OpenLocked() {
    wxString path = FileLocked();
    auto config = std::make_unique<wxFileConfig>(wxString(), wxString(), path, wxString(),
                                                 wxCONFIG_USE_LOCAL_FILE);
    config->SetExpandEnvVars(false);
    return config;
}
} // namespace

void SetRegistryKey(const wxString& key) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_registryKey = key;
}

void SetRegistryFolderForTesting(const wxString& folder) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    g_registryFolder = folder;
}

wxString GetRegistryFile() {
    std::lock_guard<std::mutex> lock(g_registryLock);
    return FileLocked();
}

int GetRegistryInt(const wxString& section, const wxString& entry, int def) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    long value = def;
    OpenLocked()->Read("/" + section + "/" + entry, &value, static_cast<long>(def));
    return static_cast<int>(value);
}

bool WriteRegistryInt(const wxString& section, const wxString& entry, int value) {
    std::lock_guard<std::mutex> lock(g_registryLock);
    wxString path = FileLocked();
    // The folders below the configuration home may not exist yet.
    wxString folder = SplitPath(path).folder;
    wxString built;
    for (const wxString& piece : wxSplit(folder, '/', '\0')) {
        if (piece.empty()) continue;
        built += "/" + piece;
        if (!IsFolder(built)) MakeFolder(built);
    }
    // A write that fails (a full disk, a folder that cannot be made) is told by the result, as
    // the settings file's writes are: wx would log it, and a GUI shows each log as a modal box,
    // at every start. The config flushes again when it goes, so it goes inside the silence too.
    wxLogNull quiet;
    auto config = OpenLocked();
    return config->Write("/" + section + "/" + entry, static_cast<long>(value)) && config->Flush();
}
