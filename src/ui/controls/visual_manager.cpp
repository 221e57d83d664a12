// The visual manager: the looks, their palettes, and the repaint of every window on a change of look.
#include "visual_manager.h"

#include <algorithm>
#include <wx/dc.h>
#include <wx/toplevel.h>

#include "command_ids.h"
#include "registry.h"

namespace {
// The rows in menu order. FindLook scans them front to back, so if a command id appeared twice
// only its first row would ever be found. Only the two Visual Studio rows carry false in the last
// field, and only the four 2007 rows share one manager name, told apart by their style number.
const LookDef kLooks[] = {
    {ID_VIEW_APPLOOK_2000, "Office &2000", "CBCGPVisualManager", -1, true},
    {ID_VIEW_APPLOOK_XP, "Office &XP", "CBCGPVisualManagerXP", -1, true},
    {ID_VIEW_APPLOOK_2003, "Office 200&3", "CBCGPVisualManager2003", -1, true},
    {ID_VIEW_APPLOOK_WIN_XP, "Windows XP", "CBCGPWinXPVisualManager", -1, true},
    {ID_VIEW_APPLOOK_VS2005, "Visual Studio 2005", "CBCGPVisualManagerVS2005", -1, false},
    {ID_VIEW_APPLOOK_2007_BLUE, "&Blue Style", "CBCGPVisualManager2007", 0, true},
    {ID_VIEW_APPLOOK_2007_BLACK, "B&lack Style", "CBCGPVisualManager2007", 1, true},
    {ID_VIEW_APPLOOK_2007_SILVER, "&Silver Style", "CBCGPVisualManager2007", 3, true},
    {ID_VIEW_APPLOOK_2007_AQUA, "&Aqua Style", "CBCGPVisualManager2007", 2, true},
    {ID_VIEW_APPLOOK_VS2008, "Visual Studio 2008", "CBCGPVisualManagerVS2008", -1, false},
};

// Splits a 0xRRGGBB integer into channels, with bits 16 to 23 as red, 8 to 15 as green and 0 to 7
// as blue. For example, 0x316AC5 gives red 0x31, green 0x6A and blue 0xC5; the masks drop any bits
// above 23.
wxColour C(unsigned rgb) {
    return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The classic raised look of the default painting and of Office 2000.
LookPalette MakeClassic() {
    // This sets every field of LookPalette, so the builders below can start from a complete
    // palette and override only what differs.
    LookPalette p;
    p.face = C(0xD4D0C8);
    p.text = C(0x000000);
    p.disabledText = C(0x808080);
    // Equal top and bottom colours send DrawVerticalGradient down its flat-fill path.
    p.menuBarTop = p.menuBarBottom = p.face;
    p.menuBarBorder = C(0xA09C94);
    p.menuText = C(0x000000);
    p.menuHotTop = p.menuHotBottom = p.face;
    p.menuHotBorder = C(0x808080);
    p.menuHotText = C(0x000000);
    p.menuOpenTop = p.menuOpenBottom = C(0xC8C4BC);
    p.menuOpenBorder = C(0x404040);
    p.menuOpenText = C(0x000000);
    p.buttonFace = p.face;
    p.buttonHotTop = p.buttonHotBottom = C(0xE0DCD4);
    p.buttonHotBorder = C(0x808080);
    p.buttonPressedTop = p.buttonPressedBottom = C(0xBCB8B0);
    p.buttonPressedBorder = C(0x404040);
    p.buttonText = C(0x000000);
    p.focusRect = C(0x000000);
    p.statusTop = p.statusBottom = p.face;
    p.statusText = C(0x000000);
    p.statusPaneBorder = C(0x808080);
    p.progressBack = C(0xFFFFFF);
    p.progressBorder = C(0x808080);
    p.progressBarTop = p.progressBarBottom = C(0x0A246A);
    p.sliderChannel = C(0xFFFFFF);
    p.sliderChannelBorder = C(0x808080);
    p.sliderThumbTop = p.sliderThumbBottom = p.face;
    p.sliderThumbBorder = C(0x404040);
    p.sliderThumbHot = C(0xE8E4DC);
    return p;
}

// The flat looks with a blue highlight: Office XP, Visual Studio 2005 and 2008.
LookPalette MakeFlatBlue(unsigned face, unsigned barTop, unsigned barBottom, unsigned barBorder) {
    // Fields not assigned below keep their classic values: text, disabled text, the menu, hot,
    // open, button and status texts, and the progress background.
    LookPalette p = MakeClassic();
    // One face value also serves as the button face and as both ends of a flat status bar.
    p.face = p.buttonFace = p.statusTop = p.statusBottom = C(face);
    p.menuBarTop = C(barTop);
    p.menuBarBottom = C(barBottom);
    p.menuBarBorder = C(barBorder);
    p.menuHotTop = p.menuHotBottom = C(0xC1D2EE);
    p.menuHotBorder = C(0x316AC5);
    p.menuOpenTop = p.menuOpenBottom = C(0xF9F8F7);
    p.menuOpenBorder = C(0x8A867A);
    p.buttonHotTop = p.buttonHotBottom = C(0xC1D2EE);
    p.buttonHotBorder = C(0x316AC5);
    p.buttonPressedTop = p.buttonPressedBottom = C(0x98B5E2);
    p.buttonPressedBorder = C(0x316AC5);
    p.focusRect = C(0x316AC5);
    p.statusPaneBorder = C(0xA7A6AA);
    p.progressBorder = C(0x8A867A);
    p.progressBarTop = p.progressBarBottom = C(0x316AC5);
    p.sliderChannel = C(0xFFFFFF);
    p.sliderChannelBorder = C(0x8A867A);
    p.sliderThumbTop = p.sliderThumbBottom = C(0xE8EEF8);
    p.sliderThumbBorder = C(0x316AC5);
    p.sliderThumbHot = C(0xC1D2EE);
    return p;
}

// The Office 2007 styles: gradient bars and the orange highlight of that family.
LookPalette Make2007(unsigned face, unsigned text, unsigned barTop, unsigned barBottom, unsigned barBorder,
                     unsigned barText, unsigned statusTop, unsigned statusBottom, unsigned statusText,
                     unsigned channel, unsigned thumbBorder) {
    // Every field is overwritten below. The eleven arguments are the per-style colours, while the
    // hot, pressed, progress and thumb highlights are the same for all four styles.
    LookPalette p = MakeClassic();
    p.face = p.buttonFace = C(face);
    p.text = p.buttonText = C(text);
    p.disabledText = C(0x8D8D8D);
    p.menuBarTop = C(barTop);
    p.menuBarBottom = C(barBottom);
    p.menuBarBorder = C(barBorder);
    p.menuText = C(barText);
    p.menuHotTop = C(0xFFF5CC);
    p.menuHotBottom = C(0xFFD98D);
    p.menuHotBorder = C(0xFFBD69);
    p.menuHotText = C(0x000000);
    p.menuOpenTop = C(0xFFD98D);
    p.menuOpenBottom = C(0xFFBB6E);
    p.menuOpenBorder = C(0xC29B50);
    p.menuOpenText = C(0x000000);
    p.buttonHotTop = C(0xFFF5CC);
    p.buttonHotBottom = C(0xFFD98D);
    p.buttonHotBorder = C(0xFFBD69);
    p.buttonPressedTop = C(0xF9B87C);
    p.buttonPressedBottom = C(0xFFD78A);
    p.buttonPressedBorder = C(0xC29B50);
    p.focusRect = C(0xC29B50);
    p.statusTop = C(statusTop);
    p.statusBottom = C(statusBottom);
    p.statusText = C(statusText);
    // barBorder is reused for the status pane and progress borders, so one argument sets three
    // borders.
    p.statusPaneBorder = C(barBorder);
    p.progressBack = C(0xFFFFFF);
    p.progressBorder = C(barBorder);
    p.progressBarTop = C(0xA7E17D);
    p.progressBarBottom = C(0x4FAE26);
    p.sliderChannel = C(channel);
    p.sliderChannelBorder = C(thumbBorder);
    p.sliderThumbTop = C(0xFFFFFF);
    p.sliderThumbBottom = C(0xD9E3EE);
    p.sliderThumbBorder = C(thumbBorder);
    p.sliderThumbHot = C(0xFFE7A2);
    return p;
}

// Each member is a complete palette. The office2003 and winXp members are built by lambdas that
// take a MakeFlatBlue result and replace its highlights, and the others come straight from a
// builder.
struct PaletteSet {
    LookPalette classic = MakeClassic();
    LookPalette xp = MakeFlatBlue(0xE9E7E3, 0xE9E7E3, 0xE9E7E3, 0xBCB9AF);
    // This is an immediately invoked lambda, so the member is initialised with the adjusted copy.
    LookPalette office2003 = [] {
        LookPalette p = MakeFlatBlue(0xD6E5F8, 0xDDECFE, 0x9EBEF5, 0x6F9DD9);
        p.menuHotTop = C(0xFFF4CC);
        p.menuHotBottom = C(0xFFD091);
        p.menuHotBorder = C(0x000080);
        p.menuOpenTop = C(0xE3EFFE);
        p.menuOpenBottom = C(0x9DBDF4);
        p.menuOpenBorder = C(0x000080);
        p.buttonHotTop = C(0xFFF4CC);
        p.buttonHotBottom = C(0xFFD091);
        p.buttonHotBorder = C(0x000080);
        p.buttonPressedTop = C(0xFE8E4B);
        p.buttonPressedBottom = C(0xFFD393);
        p.buttonPressedBorder = C(0x000080);
        p.statusTop = C(0xDDECFE);
        p.statusBottom = C(0x9EBEF5);
        p.statusPaneBorder = C(0x6F9DD9);
        p.progressBarTop = C(0x76A2E8);
        p.progressBarBottom = C(0x3D6FC9);
        p.sliderThumbHot = C(0xFFD091);
        return p;
    }();
    LookPalette winXp = [] {
        LookPalette p = MakeFlatBlue(0xECE9D8, 0xECE9D8, 0xECE9D8, 0xC0BCA8);
        p.menuHotTop = p.menuHotBottom = p.menuOpenTop = p.menuOpenBottom = C(0x316AC5);
        p.menuHotBorder = p.menuOpenBorder = C(0x316AC5);
        p.menuHotText = p.menuOpenText = C(0xFFFFFF);
        p.buttonHotTop = C(0xFFFFFF);
        p.buttonHotBottom = C(0xECEBE6);
        p.buttonHotBorder = C(0xF8B330);
        p.buttonPressedTop = p.buttonPressedBottom = C(0xE3E2DA);
        p.buttonPressedBorder = C(0x003C74);
        p.progressBorder = C(0x7F9DB9);
        p.progressBarTop = C(0x82E082);
        p.progressBarBottom = C(0x2FC22F);
        p.sliderChannel = C(0xE6E4DA);
        p.sliderChannelBorder = C(0x9D9C99);
        p.sliderThumbTop = C(0xF8F8F5);
        p.sliderThumbBottom = C(0xE1E1D9);
        p.sliderThumbBorder = C(0x1C5180);
        p.sliderThumbHot = C(0xFFE7A2);
        return p;
    }();
    LookPalette vs2005 = MakeFlatBlue(0xF0EFE6, 0xF4F2E8, 0xE5E5D7, 0xC5C2B8);
    LookPalette blue = Make2007(0xBFDBFF, 0x15428B, 0xE3EFFF, 0xC4DDFF, 0x8DB2E3, 0x15428B, 0xC7DCF8,
                                0xA8C7F0, 0x15428B, 0xA5C3EB, 0x6593CF);
    LookPalette black = Make2007(0xC9CACB, 0x000000, 0x595959, 0x383838, 0x1F1F1F, 0xFFFFFF, 0x5A5A5A,
                                 0x333333, 0xFFFFFF, 0x8F8F8F, 0x4C4C4C);
    LookPalette silver = Make2007(0xDDE1E6, 0x4C535C, 0xF2F4F7, 0xD4D9E0, 0xA4ABB5, 0x4C535C, 0xDDE1E6,
                                  0xC4CBD3, 0x4C535C, 0xB7BDC6, 0x7C8591);
    LookPalette aqua = Make2007(0xD3DFEA, 0x1F3E5E, 0xE6EFF7, 0xBFD3E6, 0x9AB3CC, 0x1F3E5E, 0xD0DEEB,
                                0xB0C6DB, 0x1F3E5E, 0xA9BFD6, 0x6F8FB0);
    LookPalette vs2008 = MakeFlatBlue(0xEEF0F5, 0xF5F7FC, 0xD5DAE8, 0xB6BCCC);
};

// A function-local static is built on the first call, with its initialisation guarded by the
// language. The references handed out by GetLookPalette stay valid until the program ends.
const PaletteSet& Palettes() {
    static const PaletteSet set;
    return set;
}
} // namespace

// The span views the static array, so its size is the row count and it never dangles.
std::span<const LookDef> GetLookTable() {
    return kLooks;
}

// Returns null for any id not in the table, including 0, the no-look value.
const LookDef* FindLook(int commandId) {
    for (const LookDef& look : kLooks)
        if (look.commandId == commandId) return &look;
    return nullptr;
}

// Any id without a case returns the classic palette. That covers the Office 2000 id, ids outside
// the table and the 0 set by ResetLook.
const LookPalette& GetLookPalette(int commandId) {
    const PaletteSet& set = Palettes();
    switch (commandId) {
    case ID_VIEW_APPLOOK_XP:
        return set.xp;
    case ID_VIEW_APPLOOK_2003:
        return set.office2003;
    case ID_VIEW_APPLOOK_WIN_XP:
        return set.winXp;
    case ID_VIEW_APPLOOK_VS2005:
        return set.vs2005;
    case ID_VIEW_APPLOOK_2007_BLUE:
        return set.blue;
    case ID_VIEW_APPLOOK_2007_BLACK:
        return set.black;
    case ID_VIEW_APPLOOK_2007_SILVER:
        return set.silver;
    case ID_VIEW_APPLOOK_2007_AQUA:
        return set.aqua;
    case ID_VIEW_APPLOOK_VS2008:
        return set.vs2008;
    default:
        return set.classic; // Office 2000 and the default painting
    }
}

// The constructor is private, so this static is the only instance; it is created on the first
// call.
CVisualManager& CVisualManager::Get() {
    static CVisualManager manager;
    return manager;
}

// The palette is looked up from m_nLook on each call, so a change of look is seen by every later
// caller without any cached copy to refresh.
const LookPalette& CVisualManager::Palette() const {
    return GetLookPalette(m_nLook);
}

// An unknown id leaves m_nLook as it was but still reapplies colours and redraws. The false result
// is the caller's only sign that nothing changed.
bool CVisualManager::SetLook(int commandId) {
    const bool known = FindLook(commandId) != nullptr;
    if (known) m_nLook = commandId;
    // Colours are applied before RedrawAll, so the repaint already draws with the new palette.
    for (const Entry& entry : m_registered)
        ApplyColours(entry.window, entry.role);
    RedrawAll();
    return known;
}

void CVisualManager::ResetLook() {
    // No table row has id 0, so Palette() now yields the classic palette.
    m_nLook = 0;
    for (const Entry& entry : m_registered)
        ApplyColours(entry.window, entry.role);
    RedrawAll();
}

// Repaint windows get no colours set here; they read Palette() themselves when they paint.
void CVisualManager::ApplyColours(wxWindow* window, LookRole role) const {
    const LookPalette& palette = Palette();
    switch (role) {
    case LookRole::Repaint:
        break;
    case LookRole::Background:
        window->SetBackgroundColour(palette.face);
        window->SetForegroundColour(palette.text);
        break;
    case LookRole::Label:
        window->SetForegroundColour(palette.text);
        break;
    }
}

// A null window is ignored. A second registration of the same window only replaces its role, so
// each window gets one destroy handler.
void CVisualManager::Register(wxWindow* window, LookRole role) {
    if (!window) return;
    auto found = std::find_if(m_registered.begin(), m_registered.end(),
                              [window](const Entry& e) { return e.window == window; });
    if (found != m_registered.end()) {
        found->role = role;
    } else {
        m_registered.push_back({window, role});
        // Destroy events travel up to the parents: only the window's own one removes it.
        window->Bind(wxEVT_DESTROY, [this, window](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == window) Unregister(window);
            // Skipping lets other handlers and the default processing still see the destroy event.
            event.Skip();
        });
    }
    ApplyColours(window, role);
    window->Refresh();
}

void CVisualManager::Unregister(wxWindow* window) {
    // Removes every entry for the window, and does nothing when it is not registered.
    std::erase_if(m_registered, [window](const Entry& e) { return e.window == window; });
}

namespace {
// Refresh(true) erases the background too. The recursion covers the whole subtree, since a
// parent's refresh is not relied on to reach its children.
void RefreshTree(wxWindow* window) {
    window->Refresh(true);
    for (wxWindow* child : window->GetChildren())
        RefreshTree(child);
}
} // namespace

void CVisualManager::RedrawAll() {
    // Hidden top-level windows are marked for repaint as well, but only shown ones are painted at
    // once by Update.
    for (wxWindow* top : wxTopLevelWindows) {
        RefreshTree(top);
        if (top->IsShown()) top->Update();
    }
}

// The stored value is returned without checking it against the table. An id that is not in the
// table then makes SetLook return false.
int CVisualManager::LoadStoredLook() {
    return GetRegistryInt("Settings", "ApplicationLook", ID_VIEW_APPLOOK_2007_BLUE);
}

// The result is that of the registry write, so false means the look was not stored.
bool CVisualManager::StoreLook(int commandId) {
    return WriteRegistryInt("Settings", "ApplicationLook", commandId);
}

// An empty rectangle returns without touching the DC. The flat path leaves the DC's pen
// transparent and its brush set to `top`. GradientFillLinear with wxSOUTH runs from `top` at the
// upper edge to `bottom` at the lower edge.
void DrawVerticalGradient(wxDC& dc, const wxRect& rect, const wxColour& top, const wxColour& bottom) {
    if (rect.IsEmpty()) return;
    if (top == bottom) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(top));
        dc.DrawRectangle(rect);
        return;
    }
    dc.GradientFillLinear(rect, top, bottom, wxSOUTH);
}
