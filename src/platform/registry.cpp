// Registry values in a file below the XDG configuration folder.
#include "registry.h"

#include "codepage.h"
#include "msgbox.h"
#include "paths.h"
#include "textfile.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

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

// The values as the file holds them. The file is read as the settings file is: only a regular
// file of a sane size (a FIFO is never waited on, a link to a device never read), else the
// values are empty; `readable`, when given, tells whether a write may replace what is there.
std::unique_ptr<wxFileConfig> OpenLocked(bool* readable = nullptr) {
    const wxString path = FileLocked();
    const auto bytes = ReadFileBytes(path);
    if (readable) *readable = bytes || IsMissing(path);
    wxMemoryInputStream in(bytes ? bytes->data() : "", bytes ? bytes->size() : 0);
    // A damaged file reads as what can be read of it, without a log box at each start.
    wxLogNull quiet;
    auto config = std::make_unique<wxFileConfig>(in, wxConvUTF8);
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
    // at every start.
    wxLogNull quiet;
    bool readable = false;
    auto config = OpenLocked(&readable);
    if (!readable) return false;
    wxMemoryOutputStream out;
    if (!config->Write("/" + section + "/" + entry, static_cast<long>(value)) || !config->Save(out, wxConvUTF8))
        return false;
    const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
    // Written as the settings file is: through links, hard links kept, a read-only file left
    // alone, never a stray temporary file.
    return WriteFileBytes(path, std::string_view(static_cast<const char*>(buffer->GetBufferStart()),
                                                 buffer->GetIntPosition()));
}
