// File-type icons from the desktop's MIME database and icon theme (GIO and GTK).
#include "file_icons.h"

#include "paths.h"

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <wx/artprov.h>

namespace {
struct GObjectDeleter {
    void operator()(gpointer p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

// The icon of `icon` from the default theme at our size, or null.
GdkPixbuf* LoadIconPixbuf(GIcon* icon) {
    GtkIconTheme* theme = gtk_icon_theme_get_default();
    if (!theme || !icon) return nullptr;
    GObjectPtr<GtkIconInfo> info(gtk_icon_theme_lookup_by_gicon(
        theme, icon, CFileIconCache::kIconSize, GTK_ICON_LOOKUP_FORCE_SIZE));
    if (!info) return nullptr;
    return gtk_icon_info_load_icon(info.get(), nullptr);
}

GdkPixbuf* LoadNamedPixbuf(const char* name) {
    GObjectPtr<GIcon> icon(g_themed_icon_new(name));
    return LoadIconPixbuf(icon.get());
}

wxBitmap BitmapFromPixbuf(GdkPixbuf* pixbuf) {
    if (!pixbuf) return wxBitmap();
    // wxBitmap takes over the reference.
    return wxBitmap(pixbuf);
}

// The lower-case extension of the name's last component, with its dot; empty when it has none.
wxString TypeKey(const wxString& path) {
    SplitPathParts parts = SplitPath(path);
    return parts.ext.Lower();
}
} // namespace

CFileIconCache::CFileIconCache()
    : m_images(std::make_unique<wxImageList>(kIconSize, kIconSize, true, 8)) {}

CFileIconCache::~CFileIconCache() = default;

wxBitmap CFileIconCache::LoadThemeIcon(const wxString& path, bool isFolder, bool open) const {
    GdkPixbuf* pixbuf = nullptr;
    if (isFolder) {
        pixbuf = LoadNamedPixbuf(open ? "folder-open" : "folder");
        if (!pixbuf) pixbuf = LoadNamedPixbuf("folder");
    } else {
        // The type is guessed from the name alone: no data, so nothing is read from the disk.
        SplitPathParts parts = SplitPath(path);
        wxString name = "file" + parts.ext;
        gboolean uncertain = FALSE;
        GCharPtr type(g_content_type_guess(name.utf8_str(), nullptr, 0, &uncertain));
        if (type) {
            GObjectPtr<GIcon> icon(g_content_type_get_icon(type.get()));
            pixbuf = LoadIconPixbuf(icon.get());
        }
        if (!pixbuf) pixbuf = LoadNamedPixbuf("text-x-generic");
    }
    wxBitmap bitmap = BitmapFromPixbuf(pixbuf);
    if (bitmap.IsOk() && (bitmap.GetWidth() != kIconSize || bitmap.GetHeight() != kIconSize)) {
        wxImage image = bitmap.ConvertToImage();
        bitmap = wxBitmap(image.Rescale(kIconSize, kIconSize, wxIMAGE_QUALITY_HIGH));
    }
    if (!bitmap.IsOk()) {
        bitmap = wxArtProvider::GetBitmap(isFolder ? (open ? wxART_FOLDER_OPEN : wxART_FOLDER) : wxART_NORMAL_FILE,
                                          wxART_LIST, wxSize(kIconSize, kIconSize));
    }
    return bitmap;
}

int CFileIconCache::GetIndex(const wxString& path, bool isFolder, bool open) {
    const wxString key = isFolder ? wxString(open ? "/open" : "/") : TypeKey(path);
    auto found = m_indexByType.find(key);
    if (found != m_indexByType.end()) return found->second;
    wxBitmap bitmap = LoadThemeIcon(path, isFolder, open);
    int index = bitmap.IsOk() ? m_images->Add(bitmap) : -1;
    // A failure is remembered too, so a type without any icon is not looked up again per row.
    m_indexByType[key] = index;
    return index;
}
