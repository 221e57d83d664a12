// Presentation of tree cells in property lists and the write-back of edited values.
#include "param_edit.h"

#include "encoder_options.h"
#include "langtable.h"
#include "number_text.h"
#include "utils.h"
#include "zarvocore/bitrate_limit.h"

#include <algorithm>
#include <climits>

// Filled by BuildParamDisplayNames, mapping option key to display name; options missing from
// kDisplayNameKeys get no entry.
std::map<wxString, wxString> g_ParamDisplayNames;

namespace {
struct NameKey {
    const char* option;
    const char* lang;
};
// Several options may share one language key: "vcodec", "ss" and "t" all use the same one.
const NameKey kDisplayNameKeys[] = {
    {"acodec", "@71"}, {"ab", "@72"},        {"ar", "@73"},      {"ac", "@74"},     {"vb", "@78"},
    {"s", "@79"},      {"vcodec", "@76"},    {"r", "@77"},       {"aspect", "@80"}, {"title", "@64"},
    {"author", "@66"}, {"copyright", "@65"}, {"comment", "@68"}, {"album", "@67"},  {"timestamp", "@69"},
    {"ss", "@76"},     {"t", "@76"},
};

// Clamped, so a negative or oversized nStrArraySize never indexes outside sValues.
int EntryCount(const CMpegStructs* cell) {
    return std::clamp<int>(cell->nStrArraySize, 0, kMaxStrValues);
}

// Trimmed at both ends; this is what a list shows and what typed text is compared against.
wxString TrimmedLabel(const wxString& entry) {
    wxString label = GetValueLabel(entry);
    return label.Trim(true).Trim(false);
}

bool KeyIs(const CMpegStructs* cell, const char* key) {
    return cell->strCelltName.CmpNoCase(key) == 0;
}

// The number a typed text stores in a list cell: its leading number, times 1000 for a unit in
// kilo (held at the ends of the range rather than overflowing).
long long TypedNumber(const CMpegStructs* cell, const wxString& text) {
    // ParseLeadingInt64 already holds the number within range, so only the multiplication below
    // can overflow.
    const long long n = ParseLeadingInt64(text);
    if (!UnitInKilo(cell)) return n;
    // "2" with "Kb/s" stores 2000. A run of twenty nines parses to LLONG_MAX, exceeds LLONG_MAX /
    // 1000 and stays LLONG_MAX.
    if (n > LLONG_MAX / 1000) return LLONG_MAX;
    if (n < LLONG_MIN / 1000) return LLONG_MIN;
    return n * 1000;
}

// The entry whose shown label is `text`; -1 when none.
int FindEntryByLabel(const CMpegStructs* cell, const wxString& text) {
    // When labels repeat, the first match wins.
    for (int i = 0; i < EntryCount(cell); ++i)
        if (TrimmedLabel(cell->sValues[i]) == text) return i;
    return -1;
}

// "HH:MM:SS": hours in characters 1 and 2, minutes in 4 and 5, seconds from 7 on. Nothing when
// the text is shorter or the hours and minutes are not two digits each.
std::optional<int> ParseTimeText(const wxString& text) {
    // Only positions 0, 1, 3, 4 and 6 must be digits; the separators are not checked. "01x02y03"
    // gives 3600 + 120 + 3 = 3723.
    if (text.length() < 7) return std::nullopt;
    auto digit = [&text](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
    if (!digit(0) || !digit(1) || !digit(3) || !digit(4) || !digit(6)) return std::nullopt;
    // Seconds take up to four characters from index 6 and stop at the first non-digit: "00:01:30"
    // gives 90, and "00:00:5x" gives 5.
    const wxString fields[] = {text.Mid(0, 2), text.Mid(3, 2), text.Mid(6, 4)};
    return ParseLeadingInt(fields[0]) * 3600 + ParseLeadingInt(fields[1]) * 60 + ParseLeadingInt(fields[2]);
}

bool StartsWithNumberAboveZero(const wxString& text) {
    // Text without a leading number reads as 0, so "abc" fails, and so does "-3".
    return ParseLeadingDouble(text) > 0;
}
} // namespace

void BuildParamDisplayNames(const CLangTable& lang) {
    // A second call with another table overwrites every name it lists.
    for (const NameKey& k : kDisplayNameKeys)
        g_ParamDisplayNames[k.option] = lang.Lookup(k.lang);
}

int PropertyGroupOf(const CMpegStructs* cell) {
    // "ss" never gets a group, and a cell that is hidden or has Enable 0 gets none either. Unlike
    // CollectOptions, any nonzero Enable counts here.
    if (!cell || KeyIs(cell, "ss")) return 0;
    if (!(cell->nUserMode & kUserModeShown) || !cell->Enable) return 0;
    std::vector<wxString> pieces;
    SplitString(cell->strLocal, &pieces, ",", false);
    // The group is the first comma-separated piece of strLocal: "2,..." gives 2. Anything outside
    // 1..3 means no group.
    const int group = pieces.empty() ? 0 : ParseLeadingInt(pieces[0]);
    return group >= 1 && group <= 3 ? group : 0;
}

CellPresentation PresentCell(const CMpegStructs* cell) {
    CellPresentation p;
    // ApplyTextToCell sets this bit on the aspect cell when the size is "same to source".
    p.enabled = !(cell->nUserMode & kUserModeDisabled);
    switch (cell->nValueType) {
    case kValueTypeList: {
        p.isList = true;
        for (int i = 0; i < EntryCount(cell); ++i) {
            const wxString label = TrimmedLabel(cell->sValues[i]);
            // A repeated label is listed once, at its first position.
            if (std::find(p.options.begin(), p.options.end(), label) == p.options.end())
                p.options.push_back(label);
        }
        if (cell->sDefault >= 0 && cell->sDefault < EntryCount(cell))
            p.value = TrimmedLabel(cell->sValues[cell->sDefault]);
        if (cell->UsedType == kUsedTypeTypedValue) {
            const int entry = TypedValueEntry(cell);
            // Size and aspect show the raw typed text, since ApplyTextToCell stores exactly what
            // was typed for them.
            if (KeyIs(cell, "s") || KeyIs(cell, "aspect")) {
                p.value = cell->SValue;
            } else if (entry >= 0) {
                p.value = TrimmedLabel(cell->sValues[entry]);
            } else {
                long long n = ParseLeadingInt64(cell->SValue);
                // A kilo unit shows thousands, truncated: 128000 shows "128 Kb/s", and 1500 shows
                // "1 Kb/s".
                if (UnitInKilo(cell)) n /= 1000;
                p.value = wxString::Format("%lld %s", n, cell->strUnit);
            }
        }
        // A list with exactly one entry is never typable, whatever AlowEdit says.
        p.typable = cell->AlowEdit == 1 && cell->nStrArraySize != 1;
        break;
    }
    case kValueTypeNumber: {
        // Truncated toward zero, so 0.5 shows as an empty value.
        const long long n = static_cast<long long>(cell->fValue);
        if (n != 0) {
            // "t" is shown in the same HH:MM:SS form that ParseTimeText reads back.
            if (KeyIs(cell, "t")) {
                int whole = 0, h = 0, m = 0, s = 0;
                SecondsToHMS(cell->fValue, &whole, &h, &m, &s);
                p.value = wxString::Format("%02d:%02d:%02d", h, m, s);
            } else {
                p.value = wxString::Format("%lld", n);
            }
        }
        p.typable = true;
        break;
    }
    case kValueTypeText:
        p.value = cell->SValue;
        p.typable = true;
        break;
    default:
        p.typable = true;
        break;
    }
    return p;
}

CMpegStructs* FindCellByKey(CMpegStructs* root, const wxString& key) {
    if (!root) return nullptr;
    // The name match is exact and case-sensitive, unlike KeyIs, and looks only at direct children.
    const int count = std::clamp<int>(root->nChildCount, 0, kMaxChildren);
    for (int i = 0; i < count; ++i)
        if (root->pChildren[i] && root->pChildren[i]->strCelltName == key) return root->pChildren[i];
    return nullptr;
}

bool AudioEncoderTakes(const wxString& codec, long long bits, int channels, int sampleRate) {
    channels = std::max(channels, 1);
    // The Opus range grows with the channel count: stereo accepts 500 to 512000.
    if (codec == "libopus") return bits >= 500 && bits <= 256000LL * channels;
    if (codec == "wmav1" || codec == "wmav2") {
        // A frame's byte offsets take 21 bits: bits per sample and channel times the frame's
        // length in samples must stay below 2^24.
        const long long rate = std::max(sampleRate, 1);
        // At 44100 Hz the frame is 2048 samples. Stereo then needs bits * 2048 < 2^24 * 2 * 44100,
        // that is bits below 722534400.
        const long long frame = rate <= 16000 ? 512 : rate <= 22050 ? 1024 : 2048;
        return bits >= 24000 && bits * frame < (1LL << 24) * channels * rate;
    }
    if (codec == "ac3") {
        static const int kAc3Kbits[] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                        192, 224, 256, 320, 384, 448, 512, 576, 640};
        // The value must be an exact multiple of 1000 whose thousands are listed: 192000 passes,
        // 192500 fails.
        return std::find(std::begin(kAc3Kbits), std::end(kAc3Kbits), bits / 1000) != std::end(kAc3Kbits) &&
               bits % 1000 == 0;
    }
    // Any other codec, an empty one included, is limited here only by the general ceiling checked
    // earlier.
    return true;
}

bool IsAcceptableEdit(const CMpegStructs* root, const CMpegStructs* cell, const wxString& text) {
    if (!cell) return true;
    switch (cell->nValueType) {
    case kValueTypeList: {
        // Size and aspect accept any text, which ApplyTextToCell stores as typed.
        if (KeyIs(cell, "s") || KeyIs(cell, "aspect")) return true;
        if (FindEntryByLabel(cell, text) >= 0) return true;
        // Text that matches no label must begin with a number above zero.
        if (ParseLeadingInt64(text) <= 0) return false;
        // A bitrate the encoder would reject fails the task at conversion time: it is refused now.
        if (!KeyIs(cell, "vb") && !KeyIs(cell, "ab")) return true;
        const long long bits = TypedNumber(cell, text);
        // The ceiling is checked after kilo scaling: "1000001" in Kb/s becomes 1000001000, which
        // is refused.
        if (bits > kMaxEncoderBitrate) return false;
        if (!KeyIs(cell, "ab")) return true;
        // The audio encoder, its channels and sample rate as this tree gives them; stereo at
        // 44.1 kHz when it says none.
        const int channels = ParseLeadingInt(GetListCellOption(FindNode(root, "ac")));
        const int rate = ParseLeadingInt(GetListCellOption(FindNode(root, "ar")));
        return AudioEncoderTakes(GetListCellOption(FindNode(root, "acodec")), bits, channels > 0 ? channels : 2,
                                 rate > 0 ? rate : 44100);
    }
    case kValueTypeNumber:
        // Empty text is accepted, and ApplyTextToCell then leaves the cell unchanged.
        if (text.empty()) return true;
        if (KeyIs(cell, "t") || KeyIs(cell, "ss")) return ParseTimeText(text).has_value();
        return StartsWithNumberAboveZero(text);
    default:
        return true;
    }
}

CellEditResult ApplyTextToCell(CMpegStructs* root, CMpegStructs* cell, const wxString& input) {
    CellEditResult result;
    if (!cell) return result;
    // Text is cut to kValueChars - 1 characters before it is matched or stored. IsAcceptableEdit
    // sees the uncut text.
    const wxString text = input.Left(kValueChars - 1);
    switch (cell->nValueType) {
    case kValueTypeList: {
        wxString stored = text;
        if (KeyIs(cell, "aspect")) {
            for (int i = 0; i < EntryCount(cell); ++i) {
                // The first entry whose whole text, value or label, contains the typed text is
                // taken. With no such entry sDefault stays as it was, but SValue still takes the
                // text.
                if (cell->sValues[i].Find(text) == wxNOT_FOUND) continue;
                // The entry becomes the selected one too, so the picture mode read from the tree
                // and the next filling of a list agree with the edit.
                result.aspectMode = ParseLeadingInt(GetValuePart(cell->sValues[i]));
                cell->sDefault = i;
                cell->AlowEdit = 1;
                break;
            }
        } else if (KeyIs(cell, "s")) {
            // "same to source" disables the aspect cell and any other size enables it again.
            // Without an aspect cell, aspectEnabled keeps its default.
            if (CMpegStructs* aspect = FindCellByKey(root, "aspect")) {
                const bool same = text == "same to source";
                if (same)
                    aspect->nUserMode |= kUserModeDisabled;
                else
                    aspect->nUserMode &= ~kUserModeDisabled;
                result.aspectEnabled = !same;
            }
        } else if (const int entry = FindEntryByLabel(cell, text); entry >= 0) {
            // A label match stores the entry's value part, which the first pass of TypedValueEntry
            // finds again.
            stored = GetValuePart(cell->sValues[entry]);
        } else {
            // "2" with "Kb/s" stores "2000"; text without a leading number stores "0".
            stored = wxString::Format("%lld", TypedNumber(cell, text));
        }
        // A cell of kUsedTypeNoOption keeps that type and so still gives no encoder option; every
        // other cell becomes a typed value.
        if (cell->UsedType != kUsedTypeNoOption) cell->UsedType = kUsedTypeTypedValue;
        cell->SValue = stored;
        result.stored = true;
        break;
    }
    case kValueTypeNumber:
        // Empty text leaves the cell untouched, and stored stays false.
        if (text.empty()) break;
        if (KeyIs(cell, "t") || KeyIs(cell, "ss")) {
            // The option reads fValue, so that is where a time goes.
            const std::optional<int> seconds = ParseTimeText(text);
            // An unreadable time leaves the cell untouched, and stored stays false.
            if (!seconds) break;
            cell->fValue = static_cast<float>(*seconds);
        } else {
            // Both the text and its parsed number are kept, the number narrowed to float.
            cell->SValue = text;
            cell->fValue = static_cast<float>(ParseLeadingDouble(text));
        }
        result.stored = true;
        break;
    case kValueTypeText:
        // Empty text is ignored, so a text cell cannot be cleared through this call.
        if (text.empty()) break;
        cell->SValue = text;
        result.stored = true;
        break;
    default:
        break;
    }
    return result;
}
