// Dialog template 102 (the main window) as a table: every control with its id, kind, text,
// place in dialog units and whether the template shows it.
#pragma once

#include <cstddef>
#include <span>

enum class DlgControlKind {
    ListView,
    PushButton,
    ComboBox,
    Edit,
    Static,
    GroupBox,
    ProgressBar,
    Trackbar,
    CheckBox,
};

// Style notes of a template control that the program turns into window styles.
enum DlgControlStyle : unsigned {
    kDlgTabStop = 1u << 0,
    kDlgBorder = 1u << 1,
    kDlgMultiLine = 1u << 2,
    kDlgVScroll = 1u << 3,
    kDlgAutoHScroll = 1u << 4,
    kDlgAutoVScroll = 1u << 5,
    kDlgWantReturn = 1u << 6,
    kDlgStaticEdge = 1u << 7,
    kDlgSunken = 1u << 8,
    kDlgBitmap = 1u << 9,      // a static that shows a picture
    kDlgCenterImage = 1u << 10,
    kDlgNotify = 1u << 11,     // a static that reports clicks
    kDlgDropDownList = 1u << 12,
    kDlgSorted = 1u << 13,
    kDlgSmooth = 1u << 14,     // progress bar without segments
    kDlgReport = 1u << 15,     // list view in report view
    kDlgShowSelAlways = 1u << 16,
    kDlgNoSortHeader = 1u << 17,
    kDlgNoTicks = 1u << 18,
    kDlgGreyRect = 1u << 19,   // a placeholder drawn as a grey rectangle
    kDlgBlackFrame = 1u << 20, // a placeholder drawn as a black frame
    kDlgFlat = 1u << 21,
    kDlgAutoRadio = 1u << 22,  // a button-class control that is a radio button
    kDlgGroup = 1u << 23,      // the first control of a group
    kDlgDefault = 1u << 24,    // the default push button
    kDlgReadOnly = 1u << 25,
    kDlgNoPrefix = 1u << 26,   // a static that shows "&" as it is
    kDlgNoHeader = 1u << 27,   // a list view without column headers
    kDlgCheckBoxes = 1u << 28, // a list view whose rows carry tick boxes
};

struct DialogControlDef {
    int id;
    DlgControlKind kind;
    const char* text; // UTF-8; empty when the template gives none
    int x, y, cx, cy; // dialog units
    bool shown;
    unsigned style;   // DlgControlStyle bits
    int resource;     // picture resource of a bitmap static or an icon, else 0
};

struct DialogTemplateDef {
    int id;
    int cx, cy;          // dialog units
    const char* caption; // replaced at once by the window title
    int fontPoints;
    std::span<const DialogControlDef> controls; // in the template's order (tab and z order)
};

// Template 102: 482 x 341 dialog units, 48 controls.
const DialogTemplateDef& GetMainDialogTemplate();

// The row of `id` in `tpl`, or nullptr.
const DialogControlDef* FindTemplateControl(const DialogTemplateDef& tpl, int id);
