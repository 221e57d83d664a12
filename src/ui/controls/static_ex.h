// A static text label painted in the current look.
#pragma once

#include <wx/control.h>

class CStaticEx : public wxControl {
  public:
    CStaticEx(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxALIGN_LEFT);
    ~CStaticEx() override;

    // Repaints only when the label really changes, and paints at once.
    void SetLabel(const wxString& label) override;

  protected:
    wxSize DoGetBestSize() const override;
    // A label never takes focus, so tab traversal passes over it.
    bool AcceptsFocus() const override { return false; }

  private:
    void OnPaint(wxPaintEvent& event);
};
