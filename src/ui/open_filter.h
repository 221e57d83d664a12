// The open dialog's filter table as a wildcard for the file dialogs.
#pragma once

#include <wx/string.h>

// "label|patterns|label|patterns..." from a table of label and pattern texts in turn, ended by an
// empty text; an empty wildcard (every file) for no table. Labels stay as they are; patterns match
// without regard to case (each letter written as a bracket of its two cases).
wxString OpenFilterToWildcard(const wchar_t* const* filter);

class wxFileDialog;

// GTK matches a filter's patterns against the name it shows, and a name that is not UTF-8 shows
// with a note after it ("caf\uFFFD.avi (invalid encoding)"), so no pattern but "All files" took
// it. Adds to each of the dialog's filters (made from the same `filter` table) a rule that
// matches the patterns against the name's own bytes.
void MatchNamesInAnyEncoding(wxFileDialog& dialog, const wchar_t* const* filter);
