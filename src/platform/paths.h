// Files and folders: path splitting, the application folder, existence, creation and removal.
#pragma once

#include <wx/string.h>

struct SplitPathParts {
    wxString drive;  // always empty on POSIX
    wxString folder; // ends in "/" unless empty
    wxString name;   // file name without its extension
    wxString ext;    // from the last "." of the last component, the dot included
};

// Splits a path the way _wsplitpath does, with "/" as the separator.
SplitPathParts SplitPath(const wxString& path);

// The full path of the running executable (/proc/self/exe), or the path set for tests; empty when
// it cannot be read whole or is not valid UTF-8.
wxString GetExecutablePath();
void SetExecutablePathForTesting(const wxString& path);

// The folder of the executable, ending in "/".
wxString GetExecutableFolder();

// Whether every name of `path` (each part between two "/") fits the file systems' limit of
// NAME_MAX (255) bytes in UTF-8: a longer name can be neither made nor opened.
bool NamesFitFileSystem(const wxString& path);

bool PathExists(const wxString& path); // a file, folder or anything else
// Whether nothing is at `path`, links followed (a dangling link's file is missing too), as against
// something that is there but cannot be read; false for an empty path.
bool IsMissing(const wxString& path);
bool IsFolder(const wxString& path);
bool IsRegularFile(const wxString& path);
bool IsWritable(const wxString& path); // exists and this process may write it
bool MakeFolder(const wxString& path); // one level, like CreateDirectory
bool RemoveFile(const wxString& path);
long long FileSizeBytes(const wxString& path); // -1 when it cannot be read

// Which file a path names: its device and inode. Equal only when both name the same file.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool valid = false;
    bool operator==(const FileIdentity& other) const {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};
// The identity of what the path names itself (a link is not followed); invalid when nothing is there.
FileIdentity IdentityOf(const wxString& path);
// A file this process created and keeps open (close-on-exec, so no child inherits it). While it
// is held its identity cannot pass to another file, even once the file is removed: a file another
// program writes at the same name is always told from it.
class CHeldFile {
  public:
    CHeldFile() = default;
    ~CHeldFile() { Close(); }
    CHeldFile(const CHeldFile&) = delete;
    CHeldFile& operator=(const CHeldFile&) = delete;

    bool Held() const { return m_fd >= 0; }
    // Whether `path` names this open file itself (a link is not followed).
    bool IsAt(const wxString& path) const;
    // Removes `path` only while it names this open file.
    bool RemoveIfAt(const wxString& path) const;
    FileIdentity Identity() const;
    void Close();

  private:
    friend bool CreateNewFile(const wxString& path, CHeldFile* created, bool* exists);
    int m_fd = -1;
};

// Creates `path` as a new empty file, in one step that fails when anything is there already (a
// dangling link included): `*exists` tells that failure from the others. The file stays open in
// `created`.
bool CreateNewFile(const wxString& path, CHeldFile* created, bool* exists);
