// The main dialog of the converter.
#pragma once

#include <wx/dialog.h>

class CCorvaneDlg : public wxDialog {
public:
    explicit CCorvaneDlg(wxWindow* parent);
};
