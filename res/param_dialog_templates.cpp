// Dialog templates 162 and 135: their controls in template order (the tab order).
#include "param_dialog_templates.h"

namespace {
using K = DlgControlKind;

// Template order is the tab order. OK and Cancel share one rectangle. The hidden frame 1010 (233 x
// 232 units at 7,7) only marks where the property list goes.
const DialogControlDef kParamGridControls[] = {
    {1, K::PushButton, "OK", 190, 250, 50, 14, true, kDlgTabStop, 0},
    // Hidden, and nothing shows it: Escape and the close box end the dialog as it would.
    {2, K::PushButton, "Cancel", 190, 250, 50, 14, false, kDlgTabStop, 0},
    {1010, K::Static, "", 7, 7, 233, 232, false, kDlgBlackFrame, 0},
};

// The span is built from the array, so its length always follows the controls listed above.
const DialogTemplateDef kParamGridTemplate = {
    162, 247, 272, "Dialog", 8, std::span<const DialogControlDef>(kParamGridControls),
};

// The Open button 1011 and the frame 1010 start hidden. The frame (210 x 128 at 18,121) lies
// inside the Target File group, which ends at 48 + 209 = 257, above the buttons at 265.
const DialogControlDef kPersonalSetControls[] = {
    {1145, K::GroupBox, "Source File", 7, 7, 234, 36, true, 0, 0},
    {1146, K::Static, "Open file:", 18, 23, 40, 17, true, 0, 0},
    {1000, K::Edit, "", 68, 21, 160, 14, true, kDlgBorder | kDlgAutoHScroll | kDlgTabStop, 0},
    {1011, K::PushButton, "Open", 204, 10, 37, 15, false, kDlgTabStop, 0},
    {1147, K::GroupBox, "Target File", 7, 48, 234, 209, true, 0, 0},
    {1137, K::CheckBox, "Use Global Output Seting", 17, 63, 112, 10, true, kDlgTabStop, 0},
    {1157, K::Static, "Save as:", 18, 82, 34, 17, true, 0, 0},
    {1002, K::Edit, "", 68, 80, 160, 14, true, kDlgBorder | kDlgAutoHScroll | kDlgTabStop, 0},
    {1158, K::Static, "Profile:", 18, 102, 43, 18, true, 0, 0},
    {1004, K::ComboBox, "", 68, 100, 160, 76, true, kDlgDropDownList | kDlgSorted | kDlgVScroll | kDlgTabStop,
     0},
    {1010, K::Static, "", 18, 121, 210, 128, false, kDlgBlackFrame, 0},
    {1020, K::PushButton, "Ok", 123, 265, 50, 14, true, kDlgTabStop, 0},
    {2, K::PushButton, "Cancel", 191, 265, 50, 14, true, kDlgTabStop, 0},
};

const DialogTemplateDef kPersonalSetTemplate = {
    135, 251, 290, "Personal Set", 8, std::span<const DialogControlDef>(kPersonalSetControls),
};
} // namespace

// Returns the namespace-scope table itself, so the reference and its control span stay valid for
// the program's whole run.
const DialogTemplateDef& GetParamGridTemplate() {
    return kParamGridTemplate;
}

const DialogTemplateDef& GetPersonalSetTemplate() {
    return kPersonalSetTemplate;
}
