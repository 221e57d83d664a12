// How a property list presents the cells of a parameter tree and how an edited value goes back
// into its cell: the rules of the lists, kept free of any window so they are testable alone.
#pragma once

#include "param_tree.h"

#include <map>
#include <optional>
#include <vector>
#include <wx/string.h>

class CLangTable;

// Option key -> property name in the current language. Never emptied: a rebuild overwrites its
// entries, and a key it lacks is added with an empty name when a list looks it up.
extern std::map<wxString, wxString> g_ParamDisplayNames;

// Sets the entries of g_ParamDisplayNames from `lang` ("vcodec", "ss" and "t" share one name).
void BuildParamDisplayNames(const CLangTable& lang);

// The language keys of the three property groups, in the order a list shows them.
inline constexpr const char* kParamGroupKeys[3] = {"@75", "@70", "@63"};

// The group (1 to 3) a direct child of a root is shown in; 0 when it is not shown: its key is
// "ss", it is disabled, bit 0 of its nUserMode is clear, or its placement names no group.
int PropertyGroupOf(const CMpegStructs* cell);

// What a list shows for one cell.
struct CellPresentation {
    bool isList = false;           // a list cell: the value is chosen from `options`
    std::vector<wxString> options; // labels, each once, in entry order
    wxString value;                // the shown value
    bool typable = false;          // a value may be typed besides being chosen
    bool enabled = true;
};
CellPresentation PresentCell(const CMpegStructs* cell);

// The first direct child of `root` whose key is `key` (exact); null when none. A property keeps
// its cell's key as its internal name, so an edit finds its cell whatever language the list
// shows.
CMpegStructs* FindCellByKey(CMpegStructs* root, const wxString& key);

// Whether `text` may be stored in `cell`, a direct child of `root`. Refused: a typed text for a
// number-valued list cell that is not one of its labels and holds no number above 0, a typed
// bitrate ("vb", "ab") above what the encoder takes (kMaxEncoderBitrate, once a unit in kilo has
// turned it into bits), a typed audio bitrate that the tree's audio encoder (its "acodec" cell)
// refuses (see AudioEncoderTakes), a number cell's text that is not a number above 0, and a time
// ("t", "ss") that is not "HH:MM:SS". Empty texts of number and text cells are accepted: they
// change nothing.
bool IsAcceptableEdit(const CMpegStructs* root, const CMpegStructs* cell, const wxString& text);

// Whether the audio encoder `codec` (the value of an "acodec" cell) opens at `bits` per second
// with `channels` channels at `sampleRate` Hz: Opus takes 500 up to 256000 a channel, Windows Media
// Audio 24000 up to what its frame's byte offsets can count (about 8,000 bits a sample and
// channel at 44.1 kHz), AC-3 only the rates of its table; any other encoder fits the rate it is
// given.
bool AudioEncoderTakes(const wxString& codec, long long bits, int channels, int sampleRate);

// What an edit changed besides its cell.
struct CellEditResult {
    bool stored = false;               // the cell took the text
    std::optional<int> aspectMode;     // an "aspect" edit chose this picture mode
    std::optional<bool> aspectEnabled; // an "s" edit enabled or disabled the aspect cell
};

// Writes an edited text into `cell`, a direct child of `root`. Texts are cut to what SValue
// holds (199 characters).
// - List cell "aspect": the first entry containing the text becomes the selected one, and its
//   mode is reported. List cell "s": the text is stored as typed; "same to source" disables the
//   tree's "aspect" cell, any other size enables it. Any other list cell: a text that is one of
//   its labels stores that entry's value; a typed text stores its leading number, times 1000
//   when the unit is in kilo. Every list cell's SValue then holds the stored text, and its
//   UsedType becomes 102 unless it is 2.
// - Number cell "t" or "ss": "HH:MM:SS" becomes fValue in seconds. Any other number cell: the
//   text goes to SValue and its number to fValue. An empty text changes nothing.
// - Text cell: the text goes to SValue; an empty text changes nothing.
CellEditResult ApplyTextToCell(CMpegStructs* root, CMpegStructs* cell, const wxString& text);
