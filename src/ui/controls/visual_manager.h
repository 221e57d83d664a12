// The visual manager: the table of looks, a palette per look, and the repaint of every window when
// the look changes. Every control we draw takes its colours from the current palette.
#pragma once

#include <span>
#include <vector>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/window.h>

// The colours of one look. "Top"/"Bottom" pairs are vertical gradients (equal for flat looks).
struct LookPalette {
    wxColour face; // dialog and control background
    wxColour text; // labels and texts drawn on the face
    wxColour disabledText;

    wxColour menuBarTop, menuBarBottom, menuBarBorder;
    wxColour menuText;
    wxColour menuHotTop, menuHotBottom, menuHotBorder, menuHotText;     // title under the mouse
    wxColour menuOpenTop, menuOpenBottom, menuOpenBorder, menuOpenText; // title whose popup is open

    wxColour buttonFace;                                     // a 3-D button's face
    wxColour buttonHotTop, buttonHotBottom, buttonHotBorder; // under the mouse
    wxColour buttonPressedTop, buttonPressedBottom, buttonPressedBorder;
    wxColour buttonText;
    wxColour focusRect;

    wxColour statusTop, statusBottom, statusText, statusPaneBorder;

    wxColour progressBack, progressBorder, progressBarTop, progressBarBottom;

    wxColour sliderChannel, sliderChannelBorder, sliderThumbTop, sliderThumbBottom, sliderThumbBorder,
        sliderThumbHot;
};

// One row of the look table.
struct LookDef {
    int commandId;       // 32833..32842
    const char* name;    // the look's name (the menu item text where menu 128 has one)
    const char* manager; // the visual manager the look stands for
    int office2007Style; // 0 blue, 1 black, 2 aqua, 3 silver; -1 for other managers
    bool ticked;         // OnUpdateApplicationLook ticks its item
};

// The ten looks, by command id.
std::span<const LookDef> GetLookTable();

// The row of `commandId`, or null when the id is not in the table.
const LookDef* FindLook(int commandId);

// The palette of look `commandId`; the default painting's palette for an id outside the table.
const LookPalette& GetLookPalette(int commandId);

// What the visual manager does to a registered window when the look changes, besides repainting it.
enum class LookRole {
    Repaint,    // a control that draws itself from the palette: repaint only
    Background, // a dialog or panel: background = face, foreground = text
    Label,      // a native label: foreground = text (the background is the parent's)
};

class CVisualManager {
  public:
    // The one visual manager of the program.
    static CVisualManager& Get();

    // The command id of the look in use, or 0 while the default painting is in use (no look chosen).
    int GetLook() const { return m_nLook; }

    // The palette in use.
    const LookPalette& Palette() const;

    // Selects look `commandId` and repaints every window at once. An id outside the table selects
    // nothing (the palette in use stays) but still repaints; the result says whether it was selected.
    bool SetLook(int commandId);

    // Back to the default painting (no look chosen), as at start; repaints.
    void ResetLook();

    // Windows whose colours follow the look (see LookRole). A window leaves the list by itself when
    // it is destroyed. Registering sets its colours from the palette in use at once.
    void Register(wxWindow* window, LookRole role);
    void Unregister(wxWindow* window);

    // Repaints every top-level window with all its children at once.
    void RedrawAll();

    // "ApplicationLook" of the registry section "Settings"; 32838 (the blue style) when none is stored.
    static int LoadStoredLook();
    // Stores `commandId` as "ApplicationLook", unchanged even when it is outside the table.
    static bool StoreLook(int commandId);

  private:
    CVisualManager() = default;
    void ApplyColours(wxWindow* window, LookRole role) const;

    struct Entry {
        wxWindow* window;
        LookRole role;
    };
    std::vector<Entry> m_registered;
    int m_nLook = 0;
};

// Draws a vertical gradient from `top` to `bottom` over `rect`.
void DrawVerticalGradient(wxDC& dc, const wxRect& rect, const wxColour& top, const wxColour& bottom);
