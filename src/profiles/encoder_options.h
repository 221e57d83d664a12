// Turning a parameter tree into the encoder's options, the profile's one-line description and
// its picture (aspect) mode.
#pragma once

#include "param_tree.h"

#include <vector>
#include <wx/string.h>

// The highest bitrate, in bits per second, that the encoder program takes for "-vb" and "-ab".
inline constexpr long long kMaxEncoderBitrate = 1000000000;

// The value part of a list entry "value|label": the text before the first "|", trimmed at its
// right end.
wxString GetValuePart(const wxString& entry);

// The label of a list entry: the text after the first "|" up to the next one, trimmed at its
// right end. An entry without "|" is its own label.
wxString GetValueLabel(const wxString& entry);

// The selected value of a list cell: SValue when UsedType is 102, else the entry of sValues at
// sDefault (empty when sDefault is outside the entries).
wxString GetSelectedValue(const CMpegStructs* node);

// The index of the first entry of a list cell that has a "|" and whose value part is `value`;
// -1 when none.
int FindEntryByValuePart(const CMpegStructs* cell, const wxString& value);

// The encoder options of a tree: " -switch value" for each enabled direct child that gives one,
// in slot order. Empty for a null root. Shows a message and returns an empty text on failure.
wxString GetParamFromTree(const CMpegStructs* m_SetParamCells);

// The same options as separate arguments ("-vcodec", "mpeg4", "-title", "My - Movie", ...), in
// the same order: the form to start the encoder with, since values may hold blanks and "-".
// Joining them, each preceded by a blank, gives GetParamFromTree's text.
std::vector<wxString> GetParamArgsFromTree(const CMpegStructs* m_SetParamCells);

// The encoder options of the parameter file at `path`, read with a holder of its own (the
// current profile is not touched). Empty for a missing file.
wxString GetParamFromFile(const wxString& path);

// The description "Video:...,size:...,BitRate:...,FrameRate:...,Audio:...,BitRate:...,
// Sample Rate:...,Channels:..." of a tree. Empty for a null root.
wxString GetShowParamFromTree(const CMpegStructs* root);

// The picture mode selected by the tree's "aspect" cell (1 stretch, 2 crop, 3-7 pads), -1 when
// the tree or the cell is missing.
int GetAspectMode(const CMpegStructs* root);

// The display aspect the profile's frame is shown at ("4:3", "16:9"), from the tree's hidden
// "frameaspect" cell, which gives no option of its own (the picture mode writes "-aspect");
// empty when the tree has none, that is when the frame's pixels are square.
wxString GetFrameAspect(const CMpegStructs* root);
