// The menu bar of a dialog: popup titles drawn in the current look, their popups opened on the
// dialog so that commands reach its wxEVT_MENU handlers, and keyboard access with Alt and F10.
#pragma once

#include <functional>
#include <memory>
#include <vector>
#include <wx/menu.h>
#include <wx/panel.h>

class CMenuBarCtrl : public wxPanel {
  public:
    CMenuBarCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);
    ~CMenuBarCtrl() override;

    // Rebuilds the bar from a copy of `menu`: each of its items that opens a submenu becomes a title,
    // the submenu its popup. Texts, ids and states are copied; `menu` stays the caller's. While a
    // popup is open the copy waits and replaces the bar as soon as the popup has closed.
    void LoadMenu(const wxMenu& menu);

    // The window whose wxEVT_MENU and wxEVT_MENU_OPEN handlers receive the popups' events and on
    // which they open; the top-level parent unless set.
    void SetCommandTarget(wxWindow* target) { m_pTarget = target; }
    wxWindow* GetCommandTarget() const;

    int GetPopupCount() const { return static_cast<int>(m_popups.size()); }
    wxString GetPopupTitle(int pos) const;
    bool SetPopupTitle(int pos, const wxString& text);
    // The bar's own popup at `pos` (owned by the bar), or null.
    wxMenu* GetPopup(int pos) const;

    // The text of the first item with system id `systemId` in any popup, or empty.
    wxString GetItemText(int systemId) const;
    // Sets the text of every item with system id `systemId`; false when there is none.
    bool SetItemText(int systemId, const wxString& text);

    // Visits the popups depth-first, a popup before the items of its submenu (the order in which
    // translation counts them): `visit` gets the running index, the text and the submenu. Titles of
    // the bar are visited as popups too; they have no wxMenuItem, so a changed text is written back
    // through SetPopupTitle by the walk itself when `visit` changes `text`.
    void ForEachPopup(const std::function<void(int index, wxString& text, wxMenu* submenu)>& visit);

    // Opens popup `pos` under its title and returns when it closes; commands reach the target window
    // before this returns. False when there is no such popup.
    bool OpenPopup(int pos);

    // The popup whose title has the mnemonic `key` (a letter or digit, any case), or -1.
    int FindMnemonic(int key) const;

    // Keyboard access, offered every key-down by the dialog before anything else: Alt+mnemonic opens
    // that popup; F10 enters keyboard mode (first title highlighted), where Left/Right move, Down,
    // Enter and Space open, a mnemonic letter opens, and Esc leaves. True when the key was used.
    bool PreTranslateKey(const wxKeyEvent& event);

    // The title under the mouse or highlighted in keyboard mode, -1 when none.
    int GetHotPopup() const { return m_nHot; }
    // The popup that is open, -1 when none.
    int GetOpenPopup() const { return m_nOpen; }
    bool IsInKeyboardMode() const { return m_bKeyboardMode; }

    // The bar is reached with Alt and F10, never with Tab: it shows no focus of its own.
    bool AcceptsFocusFromKeyboard() const override { return false; }

  protected:
    wxSize DoGetBestSize() const override;

  private:
    struct Popup {
        wxString title;
        std::unique_ptr<wxMenu> menu;
        wxRect rect; // the title's place in the bar
    };
    void LayoutTitles();
    int HitTest(const wxPoint& point) const;
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void LeaveKeyboardMode();
    void SetHot(int pos);

    std::vector<Popup> m_popups;
    wxWindow* m_pTarget = nullptr;
    int m_nHot = -1;  // title under the mouse or highlighted by the keyboard
    int m_nOpen = -1; // title whose popup is open
    bool m_bKeyboardMode = false;
    std::unique_ptr<wxMenu> m_pendingMenu; // loaded while a popup was open
};
