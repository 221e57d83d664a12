// Showing a file in the desktop's file manager.
#pragma once

#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

// Shows the file at `path` selected in the desktop's file manager (ShowItems of
// org.freedesktop.FileManager1 on the session bus); when no file manager answers, or the file
// does not exist, opens its folder with xdg-open. Returns at once; failures pass silently. The
// answers arrive through the default main context, which the window's event loop runs.
void ShowFileInFileManager(const wxString& path);

// Test hook: receives the argument vector in place of starting it (null restores the real start).
void SetDesktopLauncherForTesting(std::function<void(const std::vector<std::string>& argv)> launcher);
