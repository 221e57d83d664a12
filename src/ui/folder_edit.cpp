// The folder edit: a text field with a folder-browse button.
#include "folder_edit.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

namespace {
// Cancelling returns an empty text, which every caller here reads as "nothing chosen"; the dialog
// only accepts a folder that exists.
wxString ChooseFolderWithDialog(wxWindow* parent, const wxString& start, const wxString& title) {
    wxDirDialog dialog(parent, title, start, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return {};
    return dialog.GetPath();
}

// The start text serves as the default file name and, when not empty, as the full starting path.
// Saving accepts a new name, while opening insists on an existing file.
wxString ChooseFileWithDialog(wxWindow* parent, const wxString& start, bool forSaving) {
    wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxString(), start, wxFileSelectorDefaultWildcardStr,
                        forSaving ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    if (!start.empty()) dialog.SetPath(start);
    if (dialog.ShowModal() != wxID_OK) return {};
    return dialog.GetPath();
}

// These two choosers are shared by every CFolderEdit in the process. The testing setters swap
// them, and a null chooser puts the desktop dialog back.
CFolderEdit::FolderChooser g_folderChooser = ChooseFolderWithDialog;
CFolderEdit::FileChooser g_fileChooser = ChooseFileWithDialog;
} // namespace

CFolderEdit::CFolderEdit(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL | wxBORDER_NONE), m_strBrowseTitle(wxDirSelectorPromptStr) {
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    m_browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    // Tab reaches it after the field, and Space presses it. A click leaves the focus where it is,
    // as a button drawn inside the field would: pressing it does not leave the field.
    gtk_widget_set_focus_on_click(static_cast<GtkWidget*>(m_browse->GetHandle()), FALSE);
    // The button stays hidden until EnableFolderBrowseButton, so by default the field takes the
    // whole width.
    m_browse->Hide();
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseForFolder(); });
    Bind(wxEVT_SIZE, &CFolderEdit::OnSize, this);
    LayoutChildren();
}

void CFolderEdit::EnableFolderBrowseButton(bool enable) {
    m_browse->Show(enable);
    LayoutChildren();
}

void CFolderEdit::EnableFileBrowseButton(bool forSaving) {
    // The kind is set before the button is shown, so the first click already uses the file
    // chooser.
    m_browseKind = forSaving ? Browse::SaveFile : Browse::OpenFile;
    EnableFolderBrowseButton(true);
}

bool CFolderEdit::HasBrowseButton() const { return m_browse->IsShown(); }

wxString CFolderEdit::GetValue() const { return m_text->GetValue(); }

void CFolderEdit::SetValue(const wxString& text) { m_text->ChangeValue(text); }

bool CFolderEdit::BrowseForFolder() {
    // The flag is raised around the modal chooser so that focus-loss handlers can check IsBrowsing
    // and skip their check while the dialog has the focus.
    m_bBrowsing = true;
    wxString folder = m_browseKind == Browse::Folder
                          ? g_folderChooser(this, m_text->GetValue(), m_strBrowseTitle)
                          : g_fileChooser(this, m_text->GetValue(), m_browseKind == Browse::SaveFile);
    m_bBrowsing = false;
    // On cancel the text is left exactly as it was.
    if (folder.empty()) return false;
    m_text->ChangeValue(folder);
    m_text->SetInsertionPointEnd();
    // Leaving the field later runs the same check as a typed folder.
    m_text->SetFocus();
    return true;
}

wxString CFolderEdit::ChooseFolder(wxWindow* parent, const wxString& start, const wxString& title) {
    return g_folderChooser(parent, start, title);
}

CFolderEdit::FolderChooser CFolderEdit::SetFolderChooserForTesting(FolderChooser chooser) {
    // The previous chooser is returned so a test can restore it afterwards.
    FolderChooser previous = g_folderChooser;
    g_folderChooser = chooser ? chooser : ChooseFolderWithDialog;
    return previous;
}

CFolderEdit::FileChooser CFolderEdit::SetFileChooserForTesting(FileChooser chooser) {
    FileChooser previous = g_fileChooser;
    g_fileChooser = chooser ? chooser : ChooseFileWithDialog;
    return previous;
}

void CFolderEdit::OnSize(wxSizeEvent& event) {
    LayoutChildren();
    event.Skip();
}

void CFolderEdit::LayoutChildren() {
    wxSize size = GetClientSize();
    int buttonWidth = 0;
    if (m_browse->IsShown()) {
        // The button is about square but never wider than half the panel. At 200x24 it is min(30,
        // 100) = 30 wide at x = 170. At 40x24 it is min(30, 20) = 20.
        buttonWidth = std::min(size.y + 6, size.x / 2);
        m_browse->SetSize(size.x - buttonWidth, 0, buttonWidth, size.y);
    }
    // Clamping to zero keeps the width from going negative on a panel that is still unsized.
    m_text->SetSize(0, 0, std::max(0, size.x - buttonWidth), size.y);
}
