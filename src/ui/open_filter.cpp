// The open dialog's filter table as a wildcard for the file dialogs.
#include "open_filter.h"

#include <wx/wxcrt.h>

namespace {
// GTK's file chooser matches patterns with regard to case, while these tables are written for
// matching without it ("IMG_0042.MOV" is a QuickTime file): every letter becomes a bracket of
// both its cases.
wxString WithoutRegardToCase(const wxString& patterns) {
    wxString out;
    for (const wxUniChar c : patterns) {
        const wxUniChar lower = wxTolower(c), upper = wxToupper(c);
        if (lower == upper)
            out += c;
        else
            out += wxString("[") + lower + upper + "]";
    }
    return out;
}
} // namespace

wxString OpenFilterToWildcard(const wchar_t* const* filter) {
    wxString wildcard;
    if (!filter) return wildcard;
    // Pairs until the empty text; a label without its pattern list ends the table as well.
    for (size_t i = 0; filter[i] && filter[i][0] && filter[i + 1] && filter[i + 1][0]; i += 2) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString(filter[i]) + "|" + WithoutRegardToCase(filter[i + 1]);
    }
    return wildcard;
}
