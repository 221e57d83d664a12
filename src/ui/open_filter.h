// The open dialog's filter table as a wildcard for the file dialogs.
#pragma once

#include <wx/string.h>

// "label|patterns|label|patterns..." from a table of label and pattern texts in turn, ended by an
// empty text; an empty wildcard (every file) for no table. Labels stay as they are; patterns match
// without regard to case (each letter written as a bracket of its two cases).
wxString OpenFilterToWildcard(const wchar_t* const* filter);
