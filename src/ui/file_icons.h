// Small icons for file names from the desktop's icon theme, cached per type in one image list.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <wx/imaglist.h>
#include <wx/string.h>

class CFileIconCache {
public:
    static constexpr int kIconSize = 16;

    CFileIconCache();
    ~CFileIconCache();

    // The index in GetImageList() of the icon for a file or folder of that name. Only the
    // name's extension matters and the disk is never touched, so the path may be a bare name.
    // A type without an icon of its own gets the generic file icon. -1 when no icon at all
    // can be made.
    int GetIndex(const wxString& path, bool isFolder, bool open);

    // The list the icons live in; the cache owns it, lists only use it.
    wxImageList* GetImageList() const { return m_images.get(); }

private:
    wxBitmap LoadThemeIcon(const wxString& path, bool isFolder, bool open) const;

    std::unique_ptr<wxImageList> m_images;
    // Key: lower-case extension (with its dot) for files, "/" or "/open" for folders.
    std::map<wxString, int> m_indexByType;
};
