// Dialog templates 100 (About), 140 (Option Page) and 142 (File Property) as tables.
#pragma once

#include "main_dialog_template.h"

// Template 100: 275 x 153 dialog units, caption "About Corvane".
const DialogTemplateDef& GetAboutDialogTemplate();
// Template 140: 299 x 111 dialog units, caption "Option Page".
const DialogTemplateDef& GetOptionPageTemplate();
// Template 142: 261 x 178 dialog units, caption "File Property".
const DialogTemplateDef& GetFilePropertyTemplate();
