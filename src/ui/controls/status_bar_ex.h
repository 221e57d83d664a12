// The status bar: panes of fixed width and one that stretches, painted in the current look.
#pragma once

#include <vector>
#include <wx/control.h>

class CStatusBarEx : public wxControl {
  public:
    // Pane styles, as the kit numbers them.
    static constexpr unsigned SBPS_NORMAL = 0x0000;
    static constexpr unsigned SBPS_NOBORDERS = 0x0100;
    static constexpr unsigned SBPS_STRETCH = 0x08000000;

    CStatusBarEx(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~CStatusBarEx() override;

    // One pane per indicator string resource; each starts as wide as its string in the bar's font,
    // normal style and empty text.
    bool SetIndicators(const int* ids, int count);

    int GetCount() const { return static_cast<int>(m_panes.size()); }
    void SetPaneStyle(int index, unsigned style);
    unsigned GetPaneStyle(int index) const;
    int GetPaneWidth(int index) const;
    // Widens a fixed pane so that `sample` fits it whole in the bar's font (never narrows it).
    void FitPaneTo(int index, const wxString& sample);

    // Sets a pane's text and repaints it at once when `update`; the same text again does nothing.
    bool SetPaneText(int index, const wxString& text, bool update = true);
    wxString GetPaneText(int index) const;

    // The pane's rectangle in client coordinates (empty for an unknown index).
    wxRect GetItemRect(int index) const;

  protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return false; }

  private:
    struct Pane {
        wxString text;
        unsigned style = SBPS_NORMAL;
        int width = 0;
    };
    // The width a pane needs to show `text`: the text in the bar's font, with its margins.
    int PaneWidthFor(const wxString& text) const;
    void OnPaint(wxPaintEvent& event);
    std::vector<Pane> m_panes;
};
