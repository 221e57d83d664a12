// Small trees built in code for the option and description tests.
#pragma once

#include "param_tree.h"

#include <initializer_list>

// The switch is the key with leading blanks trimmed and a dash in front, e.g. key " b" gives "-b".
// The copy keeps Trim from changing key, and father TOP matches the root MakeTree builds.
inline CMpegStructs* MakeCell(const wxString& key, int valueType, bool enable = true) {
    auto* n = new CMpegStructs;
    n->strCelltName = key;
    n->strSwitch = "-" + wxString(key).Trim(false);
    n->strFatherName = "TOP";
    n->nValueType = valueType;
    n->Enable = enable ? 1 : 0;
    n->sDefault = -1;
    return n;
}

// Values are stored in the order given, with nStrArraySize counting them, and sel is stored as
// sDefault.
inline CMpegStructs* MakeList(const wxString& key, std::initializer_list<const char*> values, int sel,
                              const wxString& unit = wxString()) {
    CMpegStructs* n = MakeCell(key, kValueTypeList);
    for (const char* v : values)
        n->sValues[n->nStrArraySize++] = v;
    n->sDefault = sel;
    n->strUnit = unit;
    return n;
}

inline CMpegStructs* MakeNumber(const wxString& key, float value) {
    CMpegStructs* n = MakeCell(key, kValueTypeNumber);
    n->fValue = value;
    return n;
}

inline CMpegStructs* MakeText(const wxString& key, const wxString& value) {
    CMpegStructs* n = MakeCell(key, kValueTypeText);
    n->SValue = value;
    return n;
}

// Children go in the order given, with nChildCount counting them, under an enabled group root
// named TOP.
inline ParamTreePtr MakeTree(std::initializer_list<CMpegStructs*> children) {
    ParamTreePtr root(new CMpegStructs);
    root->strCelltName = "TOP";
    root->Enable = 1;
    root->nValueType = kValueTypeGroup;
    for (CMpegStructs* c : children)
        root->pChildren[root->nChildCount++] = c;
    return root;
}
