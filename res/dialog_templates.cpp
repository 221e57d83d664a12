// Dialog templates of the secondary dialogs: every control with its id, kind, text, place in
// dialog units and whether the template shows it, in template (tab) order.
#include "dialog_templates.h"

namespace {
using K = DlgControlKind;

// Push buttons carry only the tab stop bit; a row adds kDlgDefault or kDlgGroup to it where that
// button needs them.
constexpr unsigned kButton = kDlgTabStop;
// Radio buttons are PushButton rows marked by kDlgAutoRadio. In the option page, the first of them
// (NORMAL) adds kDlgGroup to start the group, and the next kDlgGroup row (OK) ends it.
constexpr unsigned kRadio = kDlgAutoRadio | kDlgTabStop;

// Each row reads id, kind, text, x, y, cx, cy, shown, style, resource. The first row is a bitmap
// static showing resource 128, which images.h names as the program's icon. Row 1105 is built but
// not shown.
const DialogControlDef kAboutControls[] = {
    {-1, K::Static, "", 12, 12, 20, 20, true, kDlgBitmap, 128},
    {1104, K::Static, "Corvane Version 1.0", 54, 22, 214, 14, true, kDlgNoPrefix, 0},
    {1004, K::PushButton, "Zarvo Soft", 53, 53, 41, 14, true, kButton, 0},
    {1105, K::Static, "Zarvo Soft", 109, 7, 126, 8, false, kDlgNotify, 0},
    {1, K::PushButton, "OK", 113, 119, 50, 17, true, kButton | kDlgDefault | kDlgGroup, 0},
};

// Tab order follows the rows, not the screen. The radio buttons run NORMAL, High, Real Time, IDLE
// here, although their x places put Real Time leftmost. The last four rows are hidden and are only
// a few units wide.
const DialogControlDef kOptionPageControls[] = {
    {1174, K::Static, "Save Default Path:", 16, 16, 73, 8, true, 0, 0},
    {1027, K::Edit, "", 96, 13, 136, 14, true, kDlgBorder | kDlgAutoHScroll | kDlgTabStop, 0},
    {1028, K::PushButton, "Select", 238, 13, 44, 14, true, kButton, 0},
    {1158, K::GroupBox, "System Priority of The Converting Actions ", 17, 34, 265, 40, true, 0, 0},
    {1031, K::PushButton, "NORMAL", 133, 48, 40, 10, true, kRadio | kDlgGroup, 0},
    {1030, K::PushButton, "High", 85, 48, 32, 10, true, kRadio, 0},
    {1029, K::PushButton, "Real Time", 26, 48, 52, 10, true, kRadio, 0},
    {1032, K::PushButton, "IDLE", 193, 48, 32, 10, true, kRadio, 0},
    {1067, K::PushButton, "OK", 185, 84, 44, 14, true, kButton | kDlgGroup, 0},
    {2, K::PushButton, "Cancel", 238, 84, 44, 14, true, kButton, 0},
    {1200, K::GroupBox, "Reg Association", 7, 17, 12, 20, false, 0, 0},
    {1202, K::ListView, "", 7, 19, 6, 12, false,
     kDlgReport | kDlgNoHeader | kDlgNoSortHeader | kDlgShowSelAlways | kDlgBorder | kDlgCheckBoxes |
         kDlgTabStop,
     0},
    {1068, K::PushButton, "Select All", 13, 18, 6, 15, false, kButton, 0},
    {1203, K::PushButton, "Clear All", 7, 7, 6, 15, false, kButton, 0},
};

// Close comes first, so it is first in tab order. The multi-line edit covers 6..254 by 7..150, and
// the hidden rows all lie inside it.
const DialogControlDef kFilePropertyControls[] = {
    {2, K::PushButton, "Close", 212, 158, 43, 14, true, kButton, 0},
    {1053, K::Edit, "", 6, 7, 248, 143, true,
     kDlgMultiLine | kDlgAutoVScroll | kDlgAutoHScroll | kDlgWantReturn | kDlgBorder | kDlgTabStop, 0},
    {1056, K::Edit, "", 31, 128, 32, 13, false, kDlgAutoHScroll | kDlgBorder | kDlgTabStop, 0},
    {1037, K::PushButton, "Play", 16, 127, 43, 14, false, kButton, 0},
    {1055, K::Trackbar, "Slider1", 13, 132, 6, 15, false, kDlgNoTicks | kDlgTabStop, 0},
    {1111, K::Static, "Start Time:", 16, 135, 45, 8, false, 0, 0},
    {-1, K::Static, "Seconds", 40, 129, 29, 8, false, 0, 0},
};

// Fields are id, cx, cy, caption, font points and the controls. The span is built from the array,
// so its size is the row count, here 5.
const DialogTemplateDef kAboutTemplate = {
    100, 275, 153, "About Corvane", 8, std::span<const DialogControlDef>(kAboutControls)};
const DialogTemplateDef kOptionPageTemplate = {
    140, 299, 111, "Option Page", 8, std::span<const DialogControlDef>(kOptionPageControls)};
// This template uses a 9 point font; the other two use 8.
const DialogTemplateDef kFilePropertyTemplate = {
    142, 261, 178, "File Property", 9, std::span<const DialogControlDef>(kFilePropertyControls)};
} // namespace

// Returns the same static table on every call, so the reference stays valid for the whole run.
const DialogTemplateDef& GetAboutDialogTemplate() {
    return kAboutTemplate;
}
const DialogTemplateDef& GetOptionPageTemplate() {
    return kOptionPageTemplate;
}
const DialogTemplateDef& GetFilePropertyTemplate() {
    return kFilePropertyTemplate;
}
