// The string resources of the main window that are not language texts: the status bar's indicator
// strings and the system menu's About entry.
#pragma once

#include <wx/string.h>

constexpr int IDS_ABOUTBOX = 101;    // "&About Corvane..."
constexpr int IDS_INDICATOR_2 = 102; // status pane 2
constexpr int IDS_INDICATOR_3 = 103; // status pane 3
constexpr int IDS_INDICATOR_1 = 104; // status pane 1
constexpr int IDS_INDICATOR_0 = 106; // status pane 0

// The string resource `id`, or an empty string for an id we do not have.
wxString LoadResString(int id);
