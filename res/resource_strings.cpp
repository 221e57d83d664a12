// The string resources of the main window that are not language texts.
#include "resource_strings.h"

wxString LoadResString(int id) {
    switch (id) {
    case IDS_ABOUTBOX:
        return "&About Corvane...";
    // The indicators are a double quote, a blank and a double quote: they give the panes their width.
    case IDS_INDICATOR_0:
    case IDS_INDICATOR_1:
    case IDS_INDICATOR_2:
    case IDS_INDICATOR_3:
        return "\" \"";
    default:
        return wxString();
    }
}
