// Message boxes with the application's name as caption; tests install an answerer in their place.
#pragma once

#include <functional>
#include <wx/string.h>

constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONINFORMATION = 0x40;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The executable's file name without its extension: the caption of every message box.
wxString GetApplicationName();

// Shows a modal message box on the user-interface thread (from any thread; the caller waits)
// and returns the button pressed: IDOK, IDCANCEL, IDYES or IDNO.
int AppMessageBox(const wxString& text, unsigned style = MB_OK);

using MessageBoxHandler = std::function<int(const wxString& text, const wxString& caption, unsigned style)>;

// Replaces the function that shows message boxes; returns the one it replaces. Without a GUI
// the default prints the text to standard error and answers with the first button.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
