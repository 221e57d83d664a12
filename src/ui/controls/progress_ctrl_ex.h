// A smooth progress bar painted in the current look (the overall progress and the task list's bar).
#pragma once

#include <wx/control.h>

class CProgressCtrlEx : public wxControl {
  public:
    CProgressCtrlEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~CProgressCtrlEx() override;

    // The range; the position is kept inside it.
    void SetRange(int lower, int upper);
    int GetRangeMin() const { return m_nLower; }
    int GetRangeMax() const { return m_nUpper; }

    // Sets the position (clamped to the range) and repaints when it changed; returns the old one.
    int SetPos(int pos);
    int GetPos() const { return m_nPos; }

  protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return false; }

  private:
    void OnPaint(wxPaintEvent& event);

    int m_nLower = 0, m_nUpper = 100, m_nPos = 0;
};
