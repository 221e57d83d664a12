// A label drawn as a web link: hover colour and underline, hand cursor, tooltip, opens on click.
#pragma once

#include <wx/control.h>
#include <wx/font.h>
#include <wx/timer.h>

#include "colour_ref.h"

class CLinkLabel : public wxControl {
  public:
    // The control over a template's static; `target` empty takes the label as the address.
    CLinkLabel(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxALIGN_LEFT);
    ~CLinkLabel() override;

    // 1 always underlined, 0 never, -1 underlined while the mouse is over it.
    void SetUnderlineMode(int mode);
    int GetUnderlineMode() const { return m_nUnderlineMode; }

    // The address a click opens, shown as the tooltip. An empty address takes the label's text;
    // an empty label takes the address.
    void SetTarget(const wxString& target);
    const wxString& GetTarget() const { return m_strTarget; }

    // Resizes the window to its text (measured in the underlined font), keeping its right edge
    // for right alignment, its centre for centred text, else its left edge.
    void FitToText();
    void LoadHandCursor();

    // Opens `url` with the desktop's default browser; only web addresses are opened. The result
    // is above 32 on success, as the shell's was.
    static int OpenUrl(const wxString& url, int showCommand);

    bool IsHot() const { return m_bHot; }
    bool IsVisited() const { return m_bVisited; }
    // The colour the text is drawn in now.
    wxColour CurrentTextColour() const;

    void OnClicked();

    COLORREF m_crNormal = 0xEE0000;  // RGB(0, 0, 238)
    COLORREF m_crVisited = 0x8B1A55; // RGB(85, 26, 139)
    COLORREF m_crHot = 0x0000FF;     // RGB(255, 0, 0)
    bool m_bAutoSize = true;

  protected:
    wxSize DoGetBestSize() const override;
    bool AcceptsFocus() const override { return false; }

  private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnHoverTimer(wxTimerEvent& event);
    void ApplyFont();

    bool m_bHot = false;
    bool m_bVisited = false;
    int m_nUnderlineMode = -1;
    wxString m_strTarget;
    wxFont m_fontHot;
    wxFont m_fontPlain;
    bool m_bHandCursor = false;
    wxTimer m_hoverTimer;
    static constexpr int m_nHoverTimer = 100;
};
