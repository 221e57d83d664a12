// The file manager's ShowItems call over D-Bus, with xdg-open on the folder as the fallback.
#include "desktop_shell.h"

#include "paths.h"
#include "process.h"

#include <gio/gio.h>
#include <memory>

namespace {
// A file manager that does not answer within this time counts as none.
constexpr int kShowItemsTimeoutMs = 3000;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct GVariantDeleter {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;
using GDBusConnectionPtr = std::unique_ptr<GDBusConnection, GObjectDeleter>;

std::function<void(const std::vector<std::string>& argv)> g_launcherForTesting;

// A file URI: xdg-open takes no option from it, whatever the name holds.
std::string FileUri(const wxString& path) {
    GErrorPtr error;
    GError* raw = nullptr;
    char* uri = g_filename_to_uri(path.utf8_str(), nullptr, &raw);
    error.reset(raw);
    if (!uri) return {};
    std::string result(uri);
    g_free(uri);
    return result;
}

void OpenWithDesktop(const std::string& uri) {
    if (uri.empty()) return;
    std::vector<std::string> argv{"xdg-open", uri};
    if (g_launcherForTesting) {
        g_launcherForTesting(argv);
        return;
    }
    // Started from the argument vector, never through a shell, and not waited for; a failure
    // passes silently.
    (void)LaunchDetached({wxString::FromUTF8(argv[0]), wxString::FromUTF8(argv[1])});
}

struct ShowRequest {
    std::string fileUri;
    std::string folderUri;
};

void OnShowItemsDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    GError* raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
    GErrorPtr error(raw);
    if (!reply) OpenWithDesktop(request->folderUri);
}

void OnBusReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ShowRequest> request(static_cast<ShowRequest*>(data));
    GError* raw = nullptr;
    GDBusConnectionPtr bus(g_bus_get_finish(result, &raw));
    GErrorPtr error(raw);
    if (!bus) {
        OpenWithDesktop(request->folderUri);
        return;
    }
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", request->fileUri.c_str());
    // The call keeps the connection alive until it has answered.
    g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, OnShowItemsDone,
                           request.release());
}
} // namespace

void ShowFileInFileManager(const wxString& path) {
    const SplitPathParts parts = SplitPath(path);
    const wxString folder = parts.drive + parts.folder;
    if (!IsRegularFile(path)) {
        if (IsFolder(folder)) OpenWithDesktop(FileUri(folder));
        return;
    }
    auto request = std::make_unique<ShowRequest>();
    request->fileUri = FileUri(path);
    request->folderUri = FileUri(folder);
    if (request->fileUri.empty()) return;
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, OnBusReady, request.release());
}

void SetDesktopLauncherForTesting(std::function<void(const std::vector<std::string>& argv)> launcher) {
    g_launcherForTesting = std::move(launcher);
}
