// The open dialog's filter table as a wildcard for the file dialogs.
#include "open_filter.h"

#include <cstring>
#include <fnmatch.h>
#include <gtk/gtk.h>
#include <string>
#include <vector>
#include <wx/arrstr.h>
#include <wx/filedlg.h>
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

namespace {
gboolean NameMatchesOneOf(const GtkFileFilterInfo* info, gpointer data) {
    if (!info->filename) return FALSE;
    const char* slash = std::strrchr(info->filename, '/');
    const char* name = slash ? slash + 1 : info->filename;
    for (const std::string& pattern : *static_cast<std::vector<std::string>*>(data))
        // fnmatch compares bytes, so a name that is not UTF-8 matches as well as any other.
        if (::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0) return TRUE;
    return FALSE;
}
} // namespace

void MatchNamesInAnyEncoding(wxFileDialog& dialog, const wchar_t* const* filter) {
    if (!filter) return;
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(dialog.GetHandle()));
    // The chooser holds one filter per pair of the table, in the table's order.
    size_t i = 0;
    for (GSList* item = filters; item && filter[i] && filter[i][0] && filter[i + 1] && filter[i + 1][0];
         item = item->next, i += 2) {
        auto* patterns = new std::vector<std::string>;
        for (const wxString& pattern : wxSplit(filter[i + 1], ';', '\0'))
            if (!pattern.empty()) patterns->push_back(std::string(pattern.utf8_str()));
        gtk_file_filter_add_custom(
            GTK_FILE_FILTER(item->data), GTK_FILE_FILTER_FILENAME, NameMatchesOneOf, patterns,
            [](gpointer data) { delete static_cast<std::vector<std::string>*>(data); });
    }
    g_slist_free(filters);
}
