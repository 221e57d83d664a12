// Dialog templates 162 (the parameter grid) and 135 (Personal Set) as tables.
#pragma once

#include "main_dialog_template.h"

// Template 162: 247 x 272 dialog units; OK, the hidden Cancel and the frame 1010 that places the
// property list.
const DialogTemplateDef& GetParamGridTemplate();

// Template 135: 251 x 290 dialog units; source and target groups, the profile box, the "Use
// Global Output Seting" box, the frame 1010 of the property list, Ok and Cancel.
const DialogTemplateDef& GetPersonalSetTemplate();
