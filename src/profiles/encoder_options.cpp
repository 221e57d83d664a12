// Encoder options, profile description and picture mode of a parameter tree.
#include "encoder_options.h"

#include "msgbox.h"
#include "number_text.h"
#include "utils.h"

#include <algorithm>
#include <exception>

namespace {

// nChildCount is clamped to 0..kMaxChildren, so a negative or oversized count never indexes
// outside pChildren.
int UsedSlots(const CMpegStructs* node) {
    return std::clamp<int>(node->nChildCount, 0, kMaxChildren);
}

// One option as the encoder receives it. The switch and its value are kept apart, so the argument
// form never has to split a value.
struct OptionItem {
    wxString switchText;
    wxString value;
};

// The one walk over the tree that both the text form and the argument form are made from.
std::vector<OptionItem> CollectOptions(const CMpegStructs* root) {
    // A null root yields no items, so both the text form and the argument form come out empty.
    std::vector<OptionItem> items;
    if (!root) return items;
    for (int i = 0; i < UsedSlots(root); ++i) {
        const CMpegStructs* cell = root->pChildren[i];
        // Only non-null cells whose Enable is exactly 1 contribute; any other value of Enable
        // drops the cell.
        if (!cell || cell->Enable != 1) continue;
        switch (cell->nValueType) {
        case kValueTypeList: {
            // The picture mode is applied by the conversion itself, not passed to the encoder.
            if (cell->strCelltName.IsSameAs("aspect", false) || cell->UsedType == kUsedTypeNoOption) break;
            // The value comes from the entry a typed value stands for, or else from the selected
            // entry. An empty value drops the switch entirely.
            const wxString value = GetListCellOption(cell);
            if (!value.empty()) items.push_back({cell->strSwitch, value});
            break;
        }
        case kValueTypeNumber:
            // A number gives an option only when above zero, rounded to no decimals: 29.97 gives
            // "30", and 0 or a negative gives nothing.
            if (cell->fValue > 0)
                items.push_back(
                    {cell->strSwitch, wxString::Format("%0.0f", static_cast<double>(cell->fValue))});
            break;
        case kValueTypeText:
            // Text goes through as one value, blanks included.
            if (!cell->SValue.empty()) items.push_back({cell->strSwitch, cell->SValue});
            break;
        default:
            break;
        }
    }
    return items;
}

// The description piece of one key: empty when the key has no list cell.
wxString DescriptionPiece(const CMpegStructs* root, const wxString& key) {
    // A missing key or a non-list cell gives an empty piece, not "Auto".
    const CMpegStructs* node = FindNode(root, key);
    if (!node || node->nValueType != kValueTypeList) return wxString();
    wxString text;
    // There are three sources: the selected entry's label for a non-typed cell, the label of the
    // entry a typed value stands for, and otherwise the raw SValue followed by the unit.
    if (node->UsedType != kUsedTypeTypedValue) {
        text = GetValueLabel(GetSelectedValue(node));
    } else if (const int entry = TypedValueEntry(node); entry >= 0) {
        text = GetValueLabel(node->sValues[entry]);
    } else {
        text = wxString::Format("%s %s", node->SValue, node->strUnit);
    }
    // A typed value may hold "|": only its first non-blank piece is shown, so every key keeps
    // its own place in the description.
    std::vector<wxString> pieces;
    SplitString(text, &pieces, "|", false);
    text.clear();
    // The first piece that is not blank once its left end is trimmed is kept, untrimmed.
    for (const wxString& piece : pieces) {
        if (!wxString(piece).Trim(false).empty()) {
            text = piece;
            break;
        }
    }
    // A list cell whose text ends up blank is described as "Auto".
    return text.empty() ? wxString("Auto") : text;
}

} // namespace

wxString GetValuePart(const wxString& entry) {
    std::vector<wxString> pieces;
    // An empty entry gives no pieces and so an empty value; "mpeg4|MPEG-4" gives "mpeg4".
    SplitString(entry, &pieces, "|", true);
    return pieces.empty() ? wxString() : pieces[0];
}

wxString GetValueLabel(const wxString& entry) {
    std::vector<wxString> pieces;
    SplitString(entry, &pieces, "|", true);
    if (pieces.empty()) return wxString();
    // A single piece serves as both value and label. "mpeg4|MPEG-4" gives the label "MPEG-4",
    // while "mpeg4" labels itself.
    return pieces.size() > 1 ? pieces[1] : pieces[0];
}

bool UnitInKilo(const CMpegStructs* cell) {
    // Only the unit's first character decides, so "Kb/s" and "kHz" both count as kilo.
    return !cell->strUnit.empty() && (cell->strUnit[0] == 'k' || cell->strUnit[0] == 'K');
}

int TypedValueEntry(const CMpegStructs* cell) {
    // An empty typed value never stands for an entry.
    if (!cell || cell->SValue.empty()) return -1;
    const int count = std::clamp<int>(cell->nStrArraySize, 0, kMaxStrValues);
    // First pass: the value part, checked only among entries that hold a "|". SValue "128000"
    // matches "128000|128 Kb/s".
    for (int i = 0; i < count; ++i)
        if (cell->sValues[i].Find('|') != wxNOT_FOUND && GetValuePart(cell->sValues[i]) == cell->SValue)
            return i;
    // For a kilo unit SValue holds the full number while labels count thousands, so a label match
    // would be wrong and that pass is skipped.
    if (UnitInKilo(cell)) return -1;
    for (int i = 0; i < count; ++i) {
        if (cell->sValues[i].Find('|') == wxNOT_FOUND) continue;
        wxString label = GetValueLabel(cell->sValues[i]);
        // GetValueLabel has trimmed the right end and Trim(false) trims the left. A label " same
        // to source" therefore matches SValue "same to source".
        if (label.Trim(false) == cell->SValue) return i;
    }
    return -1;
}

wxString GetSelectedValue(const CMpegStructs* node) {
    if (!node) return wxString();
    // A typed cell returns SValue as it is, without checking it against the entries.
    if (node->UsedType == kUsedTypeTypedValue) return node->SValue;
    // min, not clamp: a negative nStrArraySize makes count negative, and the range check then
    // rejects every sDefault.
    const int count = std::min<int>(node->nStrArraySize, kMaxStrValues);
    if (node->sDefault < 0 || node->sDefault >= count) return wxString();
    return node->sValues[node->sDefault];
}

wxString GetListCellOption(const CMpegStructs* cell) {
    if (!cell) return wxString();
    // A typed value that stands for one of the cell's entries gives that entry's value part
    // ("same to source" stands for no size option at all).
    if (cell->UsedType == kUsedTypeTypedValue) {
        // The matched entry wins over whatever sDefault selects.
        if (const int entry = TypedValueEntry(cell); entry >= 0) return GetValuePart(cell->sValues[entry]);
    }
    // Without a match, this is the selected value's part before any "|". For a typed cell that is
    // SValue itself.
    return GetValuePart(GetSelectedValue(cell));
}

wxString GetParamFromTree(const CMpegStructs* m_SetParamCells) {
    try {
        wxString result;
        for (const OptionItem& item : CollectOptions(m_SetParamCells))
            result = wxString::Format("%s %s %s", result, item.switchText, item.value);
        return result;
    } catch (const std::exception&) {
        // Only errors derived from std::exception are caught here; they show the message and give
        // an empty text.
        AppMessageBox("Function:GetParamFromTree(CMpegStructs m_SetParamCells) ERROR!", MB_OK);
        return wxString();
    }
}

std::vector<wxString> GetParamArgsFromTree(const CMpegStructs* m_SetParamCells) {
    try {
        std::vector<wxString> args;
        for (const OptionItem& item : CollectOptions(m_SetParamCells)) {
            // Switch and value stay separate arguments, so a value holding blanks or a leading "-"
            // is passed whole.
            args.push_back(item.switchText);
            args.push_back(item.value);
        }
        return args;
    } catch (const std::exception&) {
        AppMessageBox("Function:GetParamArgsFromTree(CMpegStructs m_SetParamCells) ERROR!", MB_OK);
        return {};
    }
}

wxString GetParamFromFile(const wxString& path) {
    try {
        // Any std::exception from loading or collecting is reported with the file's path and gives
        // an empty text.
        CParamTree holder;
        holder.Load(path);
        return GetParamFromTree(holder.GetRoot());
    } catch (const std::exception&) {
        AppMessageBox(wxString::Format("Read Configure file:%s  Error", path), MB_OK);
        return wxString();
    }
}

wxString GetShowParamFromTree(const CMpegStructs* root) {
    if (!root) return wxString();
    try {
        // The array's order fixes each piece's index, and the format picks pieces by index.
        // Changing one means changing the other.
        static const wxString kKeys[] = {"vcodec", "s", "vb", "r", "aspect", "acodec", "ab", "ar", "ac"};
        wxString piece[9];
        for (int i = 0; i < 9; ++i)
            piece[i] = DescriptionPiece(root, kKeys[i]);
        // The aspect piece (index 4) is not shown.
        return wxString::Format("Video:%s,size:%s,BitRate:%s,FrameRate:%s,Audio:%s,BitRate:%s,"
                                "Sample Rate:%s,Channels:%s",
                                piece[0], piece[1], piece[2], piece[3], piece[5], piece[6], piece[7],
                                piece[8]);
    } catch (const std::exception&) {
        AppMessageBox("GetShowParamFromTree Error!", MB_OK);
        return wxString();
    }
}

namespace {
// The value part of the entry a list cell's sDefault selects; empty outside its entries.
wxString DefaultValuePart(const CMpegStructs* node) {
    // This follows the same bounds rule as GetSelectedValue but ignores UsedType, so a typed value
    // never changes the mode or the frame aspect.
    const int count = std::min<int>(node->nStrArraySize, kMaxStrValues);
    const wxString entry =
        node->sDefault >= 0 && node->sDefault < count ? node->sValues[node->sDefault] : wxString();
    return GetValuePart(entry);
}
} // namespace

int GetAspectMode(const CMpegStructs* root) {
    const CMpegStructs* node = FindNode(root, "aspect");
    if (!node) return -1;
    // The value part's leading integer: an entry "3|..." gives 3. A value part without digits
    // gives 0, not -1.
    return ParseLeadingInt(DefaultValuePart(node));
}

wxString GetFrameAspect(const CMpegStructs* root) {
    const CMpegStructs* node = FindNode(root, "frameaspect");
    // A missing cell gives an empty aspect, just as an sDefault outside the entries does.
    return node ? DefaultValuePart(node) : wxString();
}
