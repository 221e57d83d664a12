// Parameter trees: reading a parameter file into a tree, and searching, freeing and copying trees.
#include "param_tree.h"

#include "ini.h"
#include "number_text.h"
#include "profile_list.h"

#include <algorithm>
#include <set>

namespace {

// A text cut to what a field of `chars` characters (terminator included) can hold.
wxString Clip(const wxString& text, size_t chars) {
    return text.length() < chars ? text : text.Left(chars - 1);
}

// How many child slots are in use, whatever nChildCount claims.
int UsedSlots(const CMpegStructs* node) {
    return std::clamp<int>(node->nChildCount, 0, kMaxChildren);
}

wxString ReadText(const wxString& section, const wxString& key, const wxString& path) {
    return GetPrivateProfileString(section, key, wxString(), kIniBufferChars, path);
}

float ReadFloat(const wxString& section, const wxString& key, const wxString& path) {
    return static_cast<float>(ParseLeadingDouble(ReadText(section, key, path)));
}

// Reads the keys of one "node%d" section into a fresh node, in the file's documented order.
CMpegStructs* ReadNode(const wxString& section, const wxString& path) {
    auto* node = new CMpegStructs;
    node->strCelltName = Clip(ReadText(section, "strCelltName", path), kCellNameChars);
    node->strShowName = Clip(ReadText(section, "strShowName", path), kCellNameChars);
    node->strFatherName = Clip(ReadText(section, "strFatherName", path), kCellNameChars);
    node->strLocal = Clip(ReadText(section, "strLocal", path), kLocalChars);
    node->AlowEdit = GetPrivateProfileInt(section, "AlowEdit", 0, path) != 0 ? 1 : 0;
    node->nUserMode = GetPrivateProfileInt(section, "nUserMode", 0, path);
    node->UsedType = GetPrivateProfileInt(section, "UsedType", 0, path);
    node->Enable = ReadText(section, "Enable", path) == "TRUE" ? 1 : 0;
    node->nValueType = GetPrivateProfileInt(section, "nValueType", -1, path);
    if (node->nValueType == kValueTypeList) {
        // The record has room for kMaxStrValues values: a larger count is read up to the limit.
        node->nStrArraySize =
            std::min(GetPrivateProfileInt(section, "nStrArraySize", -1, path), kMaxStrValues);
        for (int i = 0; i < node->nStrArraySize; ++i)
            node->sValues[i] = Clip(ReadText(section, wxString::Format("sValues[%d]", i), path), kValueChars);
    } else if (node->nValueType == kValueTypeText) {
        node->SValue = Clip(ReadText(section, "SValue", path), kValueChars);
        node->nStrArraySize = 0;
    }
    node->fValue = ReadFloat(section, "fValue", path);
    node->fMAx = ReadFloat(section, "fMAx", path);
    node->fMin = ReadFloat(section, "fMin", path);
    node->fStep = ReadFloat(section, "fStep", path);
    node->Help = Clip(ReadText(section, "Help", path), kHelpChars);
    node->nLevel = GetPrivateProfileInt(section, "nLevel", -1, path);
    node->sDefault = GetPrivateProfileInt(section, "sDefault", -1, path);
    return node;
}

// Copies every field but the children.
void CopyFields(CMpegStructs* to, const CMpegStructs& from) {
    to->strCelltName = from.strCelltName;
    to->strShowName = from.strShowName;
    to->strFatherName = from.strFatherName;
    to->strLocal = from.strLocal;
    to->AlowEdit = from.AlowEdit;
    to->nUserMode = from.nUserMode;
    to->strSwitch = from.strSwitch;
    to->nValueType = from.nValueType;
    to->nLevel = from.nLevel;
    to->Enable = from.Enable;
    to->UsedType = from.UsedType;
    to->Help = from.Help;
    to->fValue = from.fValue;
    to->fMAx = from.fMAx;
    to->fMin = from.fMin;
    to->fStep = from.fStep;
    to->strUnit = from.strUnit;
    to->nStrArraySize = from.nStrArraySize;
    to->sDefault = from.sDefault;
    to->sValues = from.sValues;
    to->SValue = from.SValue;
}

} // namespace

CMpegStructs::~CMpegStructs() {
    for (int i = 0; i < UsedSlots(this); ++i)
        delete pChildren[i];
}

void FreeParamTree(CMpegStructs* root) {
    delete root;
}

CParamTree::CParamTree() = default;

CParamTree::~CParamTree() = default;

bool CParamTree::Load(const wxString& path) {
    m_mapUnits["ab"] = "Kb/s";
    m_mapUnits["ar"] = "Hz";
    m_mapUnits["vb"] = "Kb/s";
    m_mapUnits["r"] = "fps";

    m_pRoot.reset();
    m_pRoot.reset(new CMpegStructs);
    m_pRoot->strCelltName = "TOP";
    m_pRoot->Enable = 1;
    m_pRoot->nValueType = kValueTypeGroup;

    const int count = std::min(GetPrivateProfileInt("allset", "numbersofnodes", 0, path), kMaxParamNodes);
    m_strValues = ReadText("allset", "values", path);

    // Section names match without regard to case, as every read does.
    std::set<wxString> sections;
    for (const wxString& name : GetPrivateProfileSectionNames(path))
        sections.insert(name.Lower());

    for (int i = 0; i < count; ++i) {
        // A missing section would make an empty node, which is no cell of the profile.
        if (!sections.contains(wxString::Format("node%d", i))) continue;
        std::unique_ptr<CMpegStructs> node(ReadNode(wxString::Format("node%d", i), path));
        node->strSwitch = Clip("-" + wxString(node->strCelltName).Trim(false), kSwitchChars);
        auto unit = m_mapUnits.find(node->strCelltName);
        node->strUnit = unit != m_mapUnits.end() ? Clip(unit->second, kUnitChars) : wxString();
        node->nChildCount = 0;
        node->pChildren.fill(nullptr);
        // A node whose parent is unknown (or full) is dropped; the next sections still count.
        if (AttachNode(m_pRoot.get(), node.get())) node.release();
    }
    return true;
}

CMpegStructs* CParamTree::AttachNode(CMpegStructs* root, CMpegStructs* node) {
    if (!root || !node) return nullptr;
    CMpegStructs* parent = FindNode(root, node->strFatherName);
    if (!parent) return nullptr;
    return AppendChildNode(parent, node);
}

CMpegStructs* CParamTree::AppendChildNode(CMpegStructs* parent, CMpegStructs* child) {
    if (!parent || !child || UsedSlots(parent) >= kMaxChildren) return nullptr;
    const int slot = UsedSlots(parent);
    parent->pChildren[slot] = child;
    parent->nChildCount = slot + 1;
    return parent;
}

void CParamTree::FreeNode(CMpegStructs* node) {
    if (node && node == m_pRoot.get()) {
        m_pRoot.reset();
        return;
    }
    FreeParamTree(node);
}

const CMpegStructs* FindNode(const CMpegStructs* node, const wxString& key) {
    if (!node) return nullptr;
    if (node->strCelltName == key) return node;
    for (int i = 0; i < UsedSlots(node); ++i) {
        if (const CMpegStructs* found = FindNode(node->pChildren[i], key)) return found;
    }
    return nullptr;
}

CMpegStructs* FindNode(CMpegStructs* node, const wxString& key) {
    return const_cast<CMpegStructs*>(FindNode(static_cast<const CMpegStructs*>(node), key));
}

CMpegStructs* FindNodeByShowName(CMpegStructs* root, const wxString& name) {
    if (!root) root = g_pParamRoot;
    if (!root) return nullptr;
    for (int i = 0; i < UsedSlots(root); ++i) {
        CMpegStructs* child = root->pChildren[i];
        if (child && !child->strShowName.empty() && child->strShowName == name) return child;
    }
    return nullptr;
}

CMpegStructs* CloneParamNode(const CMpegStructs* node) {
    if (!node) return nullptr;
    // Every level is copied, so the copy shares no node with the original and each tree is
    // freed exactly once by its own owner.
    ParamTreePtr copy(new CMpegStructs);
    CopyFields(copy.get(), *node);
    int slots = 0;
    for (int i = 0; i < UsedSlots(node); ++i) {
        if (!node->pChildren[i]) continue;
        copy->pChildren[slots++] = CloneParamNode(node->pChildren[i]);
        copy->nChildCount = slots;
    }
    return copy.release();
}
