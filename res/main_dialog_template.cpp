// Dialog template 102: the main window's controls in their template order.
#include "main_dialog_template.h"

namespace {
using K = DlgControlKind;

// Push buttons carry only the tab stop bit. Hidden buttons in the table use 0 instead.
constexpr unsigned kButton = kDlgTabStop;
// Shared by the two hidden single-line edits, 1078 and 1007. They have no tab stop.
constexpr unsigned kHiddenEdit = kDlgBorder | kDlgAutoHScroll;

// Hidden controls are created all the same: the program binds them and sets texts on some of
// them, but nothing ever shows them.
const DialogControlDef kMainDialogControls[] = {
    {1047, K::ListView, "List1", 45, 109, 37, 40, true,
     kDlgReport | kDlgShowSelAlways | kDlgNoSortHeader | kDlgBorder | kDlgTabStop, 0},
    {1068, K::PushButton, "Add File", 16, 19, 50, 14, true, kButton, 0},
    {32778, K::PushButton, "Delete", 75, 23, 50, 14, true, kButton, 0},
    {1178, K::PushButton, "up", 143, 63, 50, 14, false, 0, 0},
    {1179, K::PushButton, "Down", 203, 64, 50, 14, false, 0, 0},
    {32773, K::PushButton, "Save Task", 95, 47, 40, 26, false, 0, 0},
    {32791, K::PushButton, "Property", 135, 22, 44, 16, true, kButton, 0},
    {32779, K::PushButton, "Task Info", 193, 17, 44, 41, true, kButton, 0},
    {32781, K::PushButton, "Options", 258, 56, 44, 41, false, 0, 0},
    {57665, K::PushButton, "Exit", 247, 19, 41, 24, true, kButton, 0},
    {1038, K::ComboBox, "", 73, 227, 70, 88, true, kDlgDropDownList | kDlgSorted | kDlgVScroll | kDlgTabStop, 0},
    {1039, K::PushButton, "Detail", 161, 193, 50, 15, true, kButton, 0},
    {1040, K::Edit, "", 71, 249, 74, 15, true, kDlgBorder | kDlgAutoHScroll | kDlgTabStop, 0},
    {1044, K::PushButton, "Explore", 155, 249, 50, 15, false, 0, 0},
    {1045, K::PushButton, "Convert All", 350, 291, 50, 21, true, kDlgMultiLine | kButton, 0},
    {1048, K::Static, "Profile:", 12, 233, 60, 9, true, 0, 0},
    {1049, K::Static, "Destination:", 9, 251, 50, 8, true, 0, 0},
    {1043, K::Edit, "", 84, 316, 18, 14, false, kDlgMultiLine | kDlgBorder | kDlgVScroll, 0},
    {1062, K::ProgressBar, "Progress2", 20, 313, 48, 6, true, kDlgSmooth | kDlgBorder, 0},
    {32772, K::PushButton, "New", 7, 42, 30, 36, false, 0, 0},
    {32771, K::PushButton, "Open", 47, 41, 30, 36, false, 0, 0},
    {1079, K::Static, "", 433, 28, 15, 15, false, kDlgBitmap, 0},
    {1177, K::Static, "", 355, 118, 34, 44, true, kDlgBitmap | kDlgCenterImage | kDlgNotify | kDlgSunken, 131},
    {1111, K::Static, "->", 411, 207, 8, 9, false, 0, 0},
    {1180, K::Static, "->", 461, 207, 10, 9, false, 0, 0},
    {1078, K::Edit, "", 233, 140, 47, 14, false, kHiddenEdit, 0},
    {1007, K::Edit, "", 168, 123, 49, 14, false, kHiddenEdit, 0},
    {1182, K::Static, "00:00:00 / 00:00:00", 389, 190, 77, 8, true, 0, 0},
    {1183, K::PushButton, "Set Start ", 362, 205, 45, 14, true, kButton, 0},
    {1184, K::PushButton, "Set Stop", 423, 207, 36, 14, true, kButton, 0},
    {1185, K::Trackbar, "Slider1", 333, 185, 34, 9, true, kDlgNoTicks | kDlgTabStop, 0},
    {1186, K::PushButton, "Convert Selected", 287, 289, 50, 21, true, kDlgMultiLine | kButton, 0},
    {1188, K::Static, "", 12, 199, 48, 8, true, kDlgStaticEdge, 0},
    {1194, K::PushButton, "Play", 244, 223, 27, 14, true, kButton, 0},
    {1192, K::PushButton, "Stop", 318, 222, 41, 14, true, kButton, 0},
    {1195, K::PushButton, "Pause", 277, 223, 37, 14, true, kButton, 0},
    {1204, K::PushButton, "Stop Convert", 406, 289, 61, 21, true, kButton, 0},
    {1207, K::Static, "", 373, 27, 35, 8, true, kDlgStaticEdge, 0},
    {1000, K::Static, "", 2, 1, 480, 13, false, kDlgGreyRect, 0},
    {1002, K::Static, "", 0, 324, 482, 12, false, kDlgGreyRect, 0},
    {1005, K::Static, "", 219, 249, 107, 31, false, kDlgBlackFrame, 0},
    {1006, K::GroupBox, "", 381, 69, 81, 40, false, 0, 0},
    {1008, K::Edit, "", 41, 272, 49, 31, false,
     kDlgMultiLine | kDlgWantReturn | kDlgAutoHScroll | kDlgAutoVScroll | kDlgBorder | kDlgVScroll, 0},
    {1012, K::GroupBox, "", 29, 82, 71, 95, false, kDlgFlat | kDlgStaticEdge, 0},
    {1189, K::Static, "Input", 348, 67, 21, 8, false, 0, 0},
    {1208, K::Static, "", 316, 29, 35, 8, false, kDlgSunken | kDlgStaticEdge, 0},
    // The time-span controls take these two buttons' places over.
    {1014, K::PushButton, "StartTime", 227, 177, 48, 14, true, kButton, 0},
    {1001, K::PushButton, "StopTime", 277, 106, 60, 16, true, kButton, 0},
};

const DialogTemplateDef kMainDialogTemplate = {
    102, 482, 341, "Corvane", 8, std::span<const DialogControlDef>(kMainDialogControls),
};
} // namespace

// Returns the same static table on every call.
const DialogTemplateDef& GetMainDialogTemplate() { return kMainDialogTemplate; }

// Walks the rows in template order and returns the first whose id matches; each id occurs once in
// template 102. The table stores system ids, so the caller must pass the system id, such as 32778,
// not its wx id.
const DialogControlDef* FindTemplateControl(const DialogTemplateDef& tpl, int id) {
    for (const DialogControlDef& c : tpl.controls)
        if (c.id == id) return &c;
    // Also reached for a wx id such as 24586, which no row stores.
    return nullptr;
}
