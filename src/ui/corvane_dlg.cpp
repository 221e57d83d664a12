// The main dialog of the converter.
#include "corvane_dlg.h"

#include "startup.h"

CCorvaneDlg::CCorvaneDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, g_strWindowTitle, wxDefaultPosition, wxSize(800, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX) {}
