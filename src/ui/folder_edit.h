// An edit for a folder path with a browse button at its right end.
#pragma once

#include <wx/panel.h>

class wxTextCtrl;
class wxButton;

// The destination edit of the main window: a one-line text field and a small button that opens
// the desktop's folder chooser. A chosen folder replaces the text and the focus goes to the field,
// so leaving it afterwards reports the new folder like a typed one.
class CFolderEdit : public wxPanel {
public:
    CFolderEdit(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size);

    // Shows or hides the browse button; without it the field takes the whole width.
    void EnableFolderBrowseButton(bool enable = true);
    // Shows the browse button as a file chooser instead: an existing file to open, or a file name
    // to save to (no default extension, no filter).
    void EnableFileBrowseButton(bool forSaving);
    bool HasBrowseButton() const;

    wxString GetValue() const;
    void SetValue(const wxString& text);

    // The text field itself, for focus and key events.
    wxTextCtrl* GetTextCtrl() const { return m_text; }
    wxButton* GetBrowseButton() const { return m_browse; }

    // The title of the folder chooser that the browse button opens.
    void SetBrowseTitle(const wxString& title) { m_strBrowseTitle = title; }
    const wxString& GetBrowseTitle() const { return m_strBrowseTitle; }

    // Opens the folder (or file) chooser at the current text; true when one was chosen.
    bool BrowseForFolder();
    // True while the chooser of BrowseForFolder is open.
    bool IsBrowsing() const { return m_bBrowsing; }

    // Opens the folder chooser titled `title` at `start`: the chosen folder or an empty text.
    static wxString ChooseFolder(wxWindow* parent, const wxString& start, const wxString& title);

    // The chooser used by BrowseForFolder and ChooseFolder: returns the chosen folder or an empty
    // text. Tests put their own in place of the desktop's dialog.
    using FolderChooser = wxString (*)(wxWindow* parent, const wxString& start, const wxString& title);
    static FolderChooser SetFolderChooserForTesting(FolderChooser chooser);
    using FileChooser = wxString (*)(wxWindow* parent, const wxString& start, bool forSaving);
    static FileChooser SetFileChooserForTesting(FileChooser chooser);

private:
    void OnSize(wxSizeEvent& event);
    void LayoutChildren();

    wxTextCtrl* m_text = nullptr;
    wxButton* m_browse = nullptr;
    enum class Browse { Folder, OpenFile, SaveFile } m_browseKind = Browse::Folder;
    bool m_bBrowsing = false;
    wxString m_strBrowseTitle;
};
