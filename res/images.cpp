// Our pictures, decoded from the PNGs compiled into the program.
#include "images.h"

#include <algorithm>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "embedded_images.h"

namespace {
// Linear search for the exact name, which excludes ".png". Returns nullptr when no embedded image
// has that name.
const EmbeddedImage* FindImage(const wxString& name) {
    for (std::size_t i = 0; i < g_embeddedImageCount; ++i)
        if (name == g_embeddedImages[i].name) return &g_embeddedImages[i];
    return nullptr;
}

// Returns an invalid wxImage both for an unknown name and for data that fails to decode.
wxImage DecodeImage(const wxString& name) {
    const EmbeddedImage* image = FindImage(name);
    if (!image) return wxImage();
    // Registers the PNG handler on first use, so callers need not register image handlers
    // themselves. Later calls find it already there.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(image->data, image->size);
    wxImage decoded;
    // Logging is off for the decoding: a damaged image gives an invalid bitmap, not a message box.
    wxLogNull quiet;
    decoded.LoadFile(stream, wxBITMAP_TYPE_PNG);
    return decoded;
}

// Ascending order. LoadIconResource takes index 2, which is 48.
const int kIconSizes[] = {16, 32, 48};
} // namespace

// Two ranges: 144..159 (16 ids) and 163..172 (10 ids), 26 in all. Ids 160..162 are not included.
std::vector<int> GetPngResourceIds() {
    std::vector<int> ids;
    for (int id = 144; id <= 159; ++id)
        ids.push_back(id);
    for (int id = 163; id <= 172; ++id)
        ids.push_back(id);
    return ids;
}

wxBitmap LoadPngResource(int id) {
    std::vector<int> ids = GetPngResourceIds();
    // An id outside the list, such as 160, gives an invalid bitmap without searching the embedded
    // images.
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) return wxBitmap();
    // For example, id 144 looks up the name "png144".
    wxImage image = DecodeImage(wxString::Format("png%d", id));
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxBitmap LoadBitmapResource(int id) {
    // Only 131 is served, under the name "bitmap131".
    if (id != IDB_PREVIEW_IDLE) return wxBitmap();
    wxImage image = DecodeImage(wxString::Format("bitmap%d", id));
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

wxIconBundle LoadIconBundleResource(int id) {
    wxIconBundle bundle;
    if (id != IDR_MAINFRAME) return bundle;
    for (int size : kIconSizes) {
        // The names are "icon128_16", "icon128_32" and "icon128_48". A size that is missing or
        // fails to decode is skipped, so the bundle may hold fewer than three icons, or none.
        wxImage image = DecodeImage(wxString::Format("icon%d_%d", id, size));
        if (!image.IsOk()) continue;
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    return bundle;
}

wxIcon LoadIconResource(int id) {
    wxIconBundle bundle = LoadIconBundleResource(id);
    if (bundle.IsEmpty()) return wxIcon();
    // Asks the bundle for 48 x 48, the last entry of kIconSizes.
    return bundle.GetIcon(wxSize(kIconSizes[2], kIconSizes[2]));
}
