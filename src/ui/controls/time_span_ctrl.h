// A time-span control: hours, minutes and seconds in one field, with a spin button that steps the
// part under the caret.
#pragma once

#include <wx/panel.h>

class wxTextCtrl;

class CTimeSpanCtrl : public wxPanel {
  public:
    // The kit's field flags: days, hours and minutes, seconds, spin button.
    static constexpr unsigned DTS_DAYS = 1, DTS_HOURSMINS = 2, DTS_SECONDS = 4, DTS_SPIN = 8;
    // The largest span shown without days: 99:59:59.
    static constexpr long kMaxSeconds = 99L * 3600 + 59 * 60 + 59;

    CTimeSpanCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~CTimeSpanCtrl() override;

    // Which parts show; only the bits of `mask` change. Days are never shown (a span above 99 hours
    // does not fit and is clamped).
    void SetState(unsigned flags, unsigned mask);
    unsigned GetState() const { return m_nState; }

    // The span in whole seconds; a text typed by hand counts once it is valid.
    long GetTotalSeconds() const;
    // Shows `seconds`, clamped to 0..kMaxSeconds.
    void SetTotalSeconds(long seconds);

    // The text as shown, "HH:MM:SS".
    wxString GetText() const;

    // Steps the part at text position `caret` (0-2 hours, 3-5 minutes, 6 and on seconds) by `delta`
    // units, as the spin button does; the span stays within 0..kMaxSeconds.
    void Step(int delta, long caret);

    wxTextCtrl* GetTextCtrl() const { return m_pText; }
    // The spin button (two arrows): a press on the upper half steps up, on the lower half down, the
    // part under the caret while the field has the focus, else the seconds.
    wxWindow* GetSpinButton() const { return m_pSpin; }

    // Reads "H:M:S", "M:S" or "S" (each part digits, minutes and seconds below 60 unless first);
    // false for anything else.
    static bool ParseSpan(const wxString& text, long* seconds);
    static wxString FormatSpan(long seconds);

  protected:
    wxSize DoGetBestSize() const override;

  private:
    void Commit();
    void OnKillFocus(wxFocusEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void LayoutChildren();

    wxTextCtrl* m_pText = nullptr;
    wxWindow* m_pSpin = nullptr;
    long m_nSeconds = 0;
    unsigned m_nState = DTS_HOURSMINS | DTS_SECONDS | DTS_SPIN;
};
