// The main dialog's commands that open the secondary dialogs: About, File Property and Options.
#include "corvane_dlg.h"

#include "about_dlg.h"
#include "file_property_dlg.h"
#include "list_ctrl_ex.h"
#include "option_page_dlg.h"

#include <vector>

void CCorvaneDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal();
}

void CCorvaneDlg::OnProperty() {
    // From the last row to the first, one dialog after another for each selected row.
    for (long row = m_wndTaskList->GetItemCount() - 1; row >= 0; --row) {
        if (row >= m_wndTaskList->GetItemCount()) continue;
        if (!IsRowSelected(row)) continue;
        CFilePropertyDlg property;
        property.m_nTaskId = static_cast<int>(TaskIdOfRow(row));
        property.DoModal();
    }
}

void CCorvaneDlg::OnOptions() {
    COptionPageDlg options(nullptr);
    options.DoModal();
}
