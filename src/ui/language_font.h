// Text layout in the current language: the glyph forms of Chinese and Japanese follow the language.
#pragma once

#include <wx/string.h>

// The language tag of a language index as fontconfig knows it ("zh-cn", "ja", "zh-tw"), or null for
// a language whose texts need no face of their own.
const char* CjkLanguageTag(int languageIndex);

// The family that draws `tag` in its own glyph forms (the desktop's sans-serif face for it), or
// empty when no installed font covers it.
wxString FindLanguageFamily(const char* tag);

// Puts the face of language `languageIndex` first in the font of every window, open ones and
// those opened later (dialogs and message boxes included), in the user's font size; the other
// languages take the desktop's font as it is. Windows open now are laid out again.
void ApplyLanguageFont(int languageIndex);

// The family put first by the last ApplyLanguageFont; empty when none.
wxString GetLanguageFontFamily();
