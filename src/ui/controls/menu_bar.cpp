// The menu bar of a dialog: titles drawn in the current look, popups opened on the dialog.
#include "menu_bar.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>

#include "command_ids.h"
#include "menus.h"
#include "visual_manager.h"

namespace {
// LayoutTitles and DoGetBestSize both add this on each side, so they agree: a title whose shown
// text is 40 px wide takes 40 + 2*8 = 56 px.
constexpr int kTitlePadding = 8; // left and right of a title's text

// The title without its "&" marks, and the index of its mnemonic letter (-1 when none).
int SplitMnemonic(const wxString& text, wxString* shown) {
    // wxControl::FindAccelIndex writes the text without its mnemonic marks into `shown`, and the
    // returned index counts characters of `shown`, not of `text`.
    return wxControl::FindAccelIndex(text, shown);
}

// Visits depth-first, an item before the items of its submenu, so id lookups also reach nested
// items; separators and submenu items are visited as well, and callers filter them out.
void ForEachItem(wxMenu* menu, const std::function<void(wxMenuItem*)>& visit) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        visit(item);
        if (item->IsSubMenu()) ForEachItem(item->GetSubMenu(), visit);
    }
}

// Only items that open a submenu are visited; `index` is shared with the caller so numbering runs
// on across popups, and an item's text is written back only when `visit` changed it.
void WalkSubmenus(wxMenu* menu, int& index,
                  const std::function<void(int index, wxString& text, wxMenu* submenu)>& visit) {
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (!item->IsSubMenu()) continue;
        wxString text = GetMenuItemText(item);
        const wxString before = text;
        visit(index++, text, item->GetSubMenu());
        if (text != before) SetMenuItemText(item, text);
        WalkSubmenus(item->GetSubMenu(), index, visit);
    }
}
} // namespace

// The paint background style tells wx that OnPaint fills the whole client area itself with the
// gradient, so no separate erase pass draws under it.
CMenuBarCtrl::CMenuBarCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CMenuBarCtrl::OnPaint, this);
    Bind(wxEVT_MOTION, &CMenuBarCtrl::OnMouseMove, this);
    Bind(wxEVT_LEAVE_WINDOW, &CMenuBarCtrl::OnMouseLeave, this);
    Bind(wxEVT_LEFT_DOWN, &CMenuBarCtrl::OnLeftDown, this);
    Bind(wxEVT_SIZE, &CMenuBarCtrl::OnSize, this);
}

CMenuBarCtrl::~CMenuBarCtrl() = default;

// With no target set, the top-level parent is looked up again on each call rather than stored.
wxWindow* CMenuBarCtrl::GetCommandTarget() const {
    return m_pTarget ? m_pTarget : wxGetTopLevelParent(const_cast<CMenuBarCtrl*>(this));
}

void CMenuBarCtrl::LoadMenu(const wxMenu& menu) {
    // A command of the open popup (a language chosen from it) may load the bar anew: the popup
    // still in use stays until it has closed.
    if (m_nOpen >= 0) {
        // Only the latest menu loaded while a popup is open is kept; an earlier pending one is
        // dropped.
        m_pendingMenu = CloneMenu(menu);
        return;
    }
    // Hot, open and keyboard state are reset because their indices would otherwise point into the
    // new titles.
    m_popups.clear();
    m_nHot = m_nOpen = -1;
    m_bKeyboardMode = false;
    // Only items that open a submenu become titles; the menus hold nothing else at the top.
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (!item->IsSubMenu()) continue;
        Popup popup;
        popup.title = GetMenuItemText(item);
        popup.menu = CloneMenu(*item->GetSubMenu());
        m_popups.push_back(std::move(popup));
    }
    // InvalidateBestSize makes the parent's sizer ask DoGetBestSize again for the new title
    // widths.
    LayoutTitles();
    InvalidateBestSize();
    Refresh();
}

wxString CMenuBarCtrl::GetPopupTitle(int pos) const {
    return pos >= 0 && pos < GetPopupCount() ? m_popups[pos].title : wxString();
}

bool CMenuBarCtrl::SetPopupTitle(int pos, const wxString& text) {
    if (pos < 0 || pos >= GetPopupCount()) return false;
    m_popups[pos].title = text;
    LayoutTitles();
    InvalidateBestSize();
    Refresh();
    return true;
}

wxMenu* CMenuBarCtrl::GetPopup(int pos) const {
    return pos >= 0 && pos < GetPopupCount() ? m_popups[pos].menu.get() : nullptr;
}

// Returns the first match in popup order, depth-first within each popup; separators and submenu
// items never match.
wxString CMenuBarCtrl::GetItemText(int systemId) const {
    const int wxId = ToWxId(systemId);
    for (const Popup& popup : m_popups) {
        wxMenuItem* found = nullptr;
        ForEachItem(popup.menu.get(), [&](wxMenuItem* item) {
            if (!found && !item->IsSeparator() && !item->IsSubMenu() && item->GetId() == wxId) found = item;
        });
        if (found) return GetMenuItemText(found);
    }
    return wxString();
}

// Unlike GetItemText, this changes every matching item across all popups, not only the first.
bool CMenuBarCtrl::SetItemText(int systemId, const wxString& text) {
    const int wxId = ToWxId(systemId);
    bool any = false;
    for (Popup& popup : m_popups) {
        ForEachItem(popup.menu.get(), [&](wxMenuItem* item) {
            if (item->IsSeparator() || item->IsSubMenu() || item->GetId() != wxId) return;
            SetMenuItemText(item, text);
            any = true;
        });
    }
    return any;
}

// One index runs through titles and submenus together: two titles, the first holding one submenu,
// are numbered 0, its submenu 1, and the second title 2.
void CMenuBarCtrl::ForEachPopup(
    const std::function<void(int index, wxString& text, wxMenu* submenu)>& visit) {
    int index = 0;
    for (int pos = 0; pos < GetPopupCount(); ++pos) {
        wxString text = m_popups[pos].title;
        visit(index++, text, m_popups[pos].menu.get());
        // SetPopupTitle lays out and repaints, so it is called only when the text really changed.
        if (text != m_popups[pos].title) SetPopupTitle(pos, text);
        WalkSubmenus(m_popups[pos].menu.get(), index, visit);
    }
}

// Titles sit side by side from x = 2, each as wide as its shown text plus padding; with a client
// height of 24, each rect starts at y 1 and is 21 tall, and the height never goes below zero.
void CMenuBarCtrl::LayoutTitles() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const int height = GetClientSize().y;
    int x = 2;
    for (Popup& popup : m_popups) {
        wxString shown;
        SplitMnemonic(popup.title, &shown);
        const int width = dc.GetTextExtent(shown).x + 2 * kTitlePadding;
        popup.rect = wxRect(x, 1, width, std::max(0, height - 3));
        x += width;
    }
}

// The starting 4 is the 2 before the first title in LayoutTitles plus 2 after the last; the height
// is the character height plus 10.
wxSize CMenuBarCtrl::DoGetBestSize() const {
    wxClientDC dc(const_cast<CMenuBarCtrl*>(this));
    dc.SetFont(GetFont());
    int width = 4;
    for (const Popup& popup : m_popups) {
        wxString shown;
        SplitMnemonic(popup.title, &shown);
        width += dc.GetTextExtent(shown).x + 2 * kTitlePadding;
    }
    return wxSize(width, dc.GetCharHeight() + 10);
}

// Gaps and the space to the right of the last title give -1.
int CMenuBarCtrl::HitTest(const wxPoint& point) const {
    for (int pos = 0; pos < GetPopupCount(); ++pos)
        if (m_popups[pos].rect.Contains(point)) return pos;
    return -1;
}

int CMenuBarCtrl::FindMnemonic(int key) const {
    // Letters and digits, and any other character a title may mark; not blanks or control keys.
    if (key <= ' ' || key == 0x7F || (key >= WXK_START && key <= WXK_SPECIAL20) || key > 0x10FFFF) return -1;
    // Both the exact character and its upper case are compared, so Alt+a finds a title marked
    // "&A".
    const wxUniChar wanted = wxToupper(key);
    for (int pos = 0; pos < GetPopupCount(); ++pos) {
        const wxString& title = m_popups[pos].title;
        wxString shown;
        const int index = SplitMnemonic(title, &shown);
        // An index of -1, or one beyond the shown text, means the title has no mnemonic.
        if (index < 0 || index >= int(shown.length())) continue;
        if (shown[index] == wxUniChar(key) || wxToupper(shown[index]) == wanted) return pos;
    }
    return -1;
}

// Repaints only when the hot title changes, so moving within one title draws nothing.
void CMenuBarCtrl::SetHot(int pos) {
    if (pos == m_nHot) return;
    m_nHot = pos;
    Refresh();
}

bool CMenuBarCtrl::OpenPopup(int pos) {
    wxMenu* menu = GetPopup(pos);
    wxWindow* target = GetCommandTarget();
    // Refusing while a popup is open keeps a command of the open popup from opening a second one.
    if (!menu || !target || m_nOpen >= 0) return false;
    m_nOpen = pos;
    m_nHot = pos;
    Refresh();
    // Update paints the open highlight now, before PopupMenu blocks until the popup closes.
    Update();
    const wxRect& rect = m_popups[pos].rect;
    // PopupMenu takes a position in the target's client coordinates, so the point just below the
    // title is converted from the bar's through screen coordinates.
    const wxPoint below = target->ScreenToClient(ClientToScreen(wxPoint(rect.x, rect.GetBottom() + 1)));
    // The popup's events (open, commands) go to the target, the dialog, while it is open.
    target->PopupMenu(menu, below);
    // m_nOpen must be -1 before the pending load, as LoadMenu defers again while a popup is open.
    m_nOpen = -1;
    if (std::unique_ptr<wxMenu> pending = std::move(m_pendingMenu)) LoadMenu(*pending);
    if (!m_bKeyboardMode) {
        // After a popup closed by mouse, the highlight is recomputed from where the mouse is now.
        const wxPoint mouse = ScreenToClient(wxGetMousePosition());
        m_nHot = GetClientRect().Contains(mouse) ? HitTest(mouse) : -1;
    }
    Refresh();
    return true;
}

void CMenuBarCtrl::LeaveKeyboardMode() {
    if (!m_bKeyboardMode) return;
    m_bKeyboardMode = false;
    m_nHot = -1;
    Refresh();
}

bool CMenuBarCtrl::PreTranslateKey(const wxKeyEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN && event.GetEventType() != wxEVT_CHAR_HOOK) return false;
    // With no titles, a hidden bar or an open popup, every key passes through unused.
    if (GetPopupCount() == 0 || !IsShownOnScreen() || m_nOpen >= 0) return false;
    // A letter outside ASCII has no key code of its own, only its character.
    const int key = event.GetKeyCode() == WXK_NONE ? int(event.GetUnicodeKey()) : event.GetKeyCode();
    const int modifiers = event.GetModifiers();

    // Only Alt alone counts; Alt with Ctrl or Shift is not a mnemonic.
    if (modifiers == wxMOD_ALT) {
        const int pos = FindMnemonic(key);
        if (pos < 0) return false;
        LeaveKeyboardMode();
        // Opened once the key's own handling is over, as a menu bar does.
        CallAfter([this, pos] { OpenPopup(pos); });
        return true;
    }
    if (key == WXK_F10 && modifiers == wxMOD_NONE) {
        if (m_bKeyboardMode) {
            LeaveKeyboardMode();
        } else {
            m_bKeyboardMode = true;
            m_nHot = 0;
            Refresh();
        }
        return true;
    }
    // Outside keyboard mode, keys other than Alt+mnemonic and F10 are left to the dialog.
    if (!m_bKeyboardMode) return false;

    const int count = GetPopupCount();
    switch (key) {
    case WXK_LEFT:
        // The index wraps: with 3 titles and the first hot, Left gives (0 + 3 - 1) % 3 = 2. A hot
        // of -1 counts as the first title, and count is above zero because empty bars returned
        // earlier.
        SetHot((std::max(m_nHot, 0) + count - 1) % count);
        return true;
    case WXK_RIGHT:
        SetHot((std::max(m_nHot, 0) + 1) % count);
        return true;
    case WXK_DOWN:
    case WXK_UP:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE: {
        // The title is captured before LeaveKeyboardMode resets m_nHot to -1.
        const int pos = std::max(m_nHot, 0);
        LeaveKeyboardMode();
        CallAfter([this, pos] { OpenPopup(pos); });
        return true;
    }
    case WXK_ESCAPE:
        LeaveKeyboardMode();
        return true;
    default:
        if (modifiers == wxMOD_NONE || modifiers == wxMOD_SHIFT) {
            const int pos = FindMnemonic(key);
            if (pos >= 0) {
                LeaveKeyboardMode();
                CallAfter([this, pos] { OpenPopup(pos); });
                return true;
            }
        }
        // Any other key leaves the bar and goes on to the focused control.
        LeaveKeyboardMode();
        return false;
    }
}

void CMenuBarCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const LookPalette& palette = CVisualManager::Get().Palette();
    const wxRect client = GetClientRect();
    DrawVerticalGradient(dc, client, palette.menuBarTop, palette.menuBarBottom);
    dc.SetPen(wxPen(palette.menuBarBorder));
    // The end point is one past the right edge because DrawLine leaves out its last pixel.
    dc.DrawLine(client.GetLeft(), client.GetBottom(), client.GetRight() + 1, client.GetBottom());
    dc.SetFont(GetFont());
    for (int pos = 0; pos < GetPopupCount(); ++pos) {
        const Popup& popup = m_popups[pos];
        wxColour text = IsEnabled() ? palette.menuText : palette.disabledText;
        // The open title's look wins over the hot one when both are the same title.
        if (pos == m_nOpen) {
            DrawVerticalGradient(dc, popup.rect, palette.menuOpenTop, palette.menuOpenBottom);
            dc.SetPen(wxPen(palette.menuOpenBorder));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(popup.rect);
            text = palette.menuOpenText;
        } else if (pos == m_nHot) {
            DrawVerticalGradient(dc, popup.rect, palette.menuHotTop, palette.menuHotBottom);
            dc.SetPen(wxPen(palette.menuHotBorder));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(popup.rect);
            text = palette.menuHotText;
        }
        wxString shown;
        const int accel = SplitMnemonic(popup.title, &shown);
        dc.SetTextForeground(text);
        // DrawLabel underlines the character at `accel`; -1 underlines nothing.
        dc.DrawLabel(shown, popup.rect, wxALIGN_CENTER, accel);
    }
}

void CMenuBarCtrl::OnMouseMove(wxMouseEvent& event) {
    // In keyboard mode the mouse does not move the highlight.
    if (!m_bKeyboardMode) SetHot(HitTest(event.GetPosition()));
    event.Skip();
}

void CMenuBarCtrl::OnMouseLeave(wxMouseEvent& event) {
    // While a popup is open the highlight stays on its title even after the mouse leaves.
    if (!m_bKeyboardMode && m_nOpen < 0) SetHot(-1);
    event.Skip();
}

void CMenuBarCtrl::OnLeftDown(wxMouseEvent& event) {
    LeaveKeyboardMode();
    const int pos = HitTest(event.GetPosition());
    // Clicks off any title are skipped on to other handlers.
    if (pos >= 0)
        OpenPopup(pos);
    else
        event.Skip();
}

void CMenuBarCtrl::OnSize(wxSizeEvent& event) {
    // Title heights follow the client height, so a resize needs a new layout.
    LayoutTitles();
    Refresh();
    event.Skip();
}
