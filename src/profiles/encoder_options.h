// Turning a parameter tree into the encoder's options, the profile's one-line description and
// its picture (aspect) mode.
#pragma once

#include "param_tree.h"

#include <vector>
#include <wx/string.h>

// The value part of a list entry "value|label": the text before the first "|", trimmed at its
// right end.
wxString GetValuePart(const wxString& entry);

// The label of a list entry: the text after the first "|" up to the next one, trimmed at its
// right end. An entry without "|" is its own label.
wxString GetValueLabel(const wxString& entry);

// The selected value of a list cell: SValue when UsedType is 102, else the entry of sValues at
// sDefault (empty when sDefault is outside the entries).
wxString GetSelectedValue(const CMpegStructs* node);

// Whether a cell's unit is in kilo ("Kb/s"): its labels and shown numbers count thousands of what
// a typed value stores and the encoder gets.
bool UnitInKilo(const CMpegStructs* cell);

// The entry of a list cell that its typed value (SValue) stands for, or -1: the first entry with
// a "|" whose value part is SValue (a property list stores a chosen entry by its value), else,
// when the unit is not in kilo, the first whose label is SValue (a size such as "same to source"
// is stored as chosen). A number typed for a unit in kilo is stored in bits, so it never means
// the entry whose label reads the same: "2" Kb/s stored as 2000 is not the label "2000".
// The property lists, the encoder options and the description all read a typed value this way.
int TypedValueEntry(const CMpegStructs* cell);

// The value a list cell gives the encoder: the value part of its selected value, or of the entry
// its typed value stands for.
wxString GetListCellOption(const CMpegStructs* cell);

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
