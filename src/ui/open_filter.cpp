// The open dialog's filter table as a wildcard for the file dialogs.
#include "open_filter.h"

wxString OpenFilterToWildcard(const wchar_t* const* filter) {
    wxString wildcard;
    if (!filter) return wildcard;
    // Pairs until the empty text; a label without its pattern list ends the table as well.
    for (size_t i = 0; filter[i] && filter[i][0] && filter[i + 1] && filter[i + 1][0]; i += 2) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wxString(filter[i]) + "|" + wxString(filter[i + 1]);
    }
    return wildcard;
}
