// Parameter trees: the node record of one profile cell, the holder that reads a parameter file
// into a tree, and the search, free and copy operations on trees.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <wx/string.h>

// Field sizes in characters, terminator included: a text field holds at most one less.
constexpr size_t kCellNameChars = 255; // strCelltName, strShowName, strFatherName
constexpr size_t kLocalChars = 20;     // strLocal
constexpr size_t kSwitchChars = 256;   // strSwitch
constexpr size_t kHelpChars = 256;     // Help
constexpr size_t kUnitChars = 10;      // strUnit
constexpr size_t kValueChars = 200;    // each entry of sValues, SValue
constexpr int kMaxStrValues = 40;      // entries of sValues
constexpr int kMaxChildren = 30;       // slots of pChildren
// Node sections read from one parameter file at most: a damaged "numbersofnodes" must not keep
// the window reading for minutes. Profiles hold a few dozen cells.
constexpr int kMaxParamNodes = 1000;

// Value types of a cell.
constexpr int kValueTypeList = 1;
constexpr int kValueTypeNumber = 2;
constexpr int kValueTypeGroup = 3;
constexpr int kValueTypeText = 4;

// UsedType values with a meaning of their own.
constexpr int kUsedTypeNoOption = 2;     // a list cell that gives no encoder option
constexpr int kUsedTypeTypedValue = 102; // the current value is the typed text in SValue

// nUserMode bits.
constexpr int kUserModeShown = 0x1;
constexpr int kUserModeDisabled = 0x2;

// One cell of a profile: an encoder option with its values and its presentation. The field
// names are also the keys of the parameter file. A node owns its children: destroying it
// destroys its subtree. It cannot be copied by value (the child pointers would be shared);
// CloneParamNode makes an owning copy.
struct CMpegStructs {
    wxString strCelltName;
    wxString strShowName;
    wxString strFatherName;
    wxString strLocal;
    uint8_t AlowEdit = 0;
    int32_t nUserMode = 0;
    wxString strSwitch;
    int32_t nValueType = 0;
    int32_t nLevel = 0;
    uint8_t Enable = 0;
    int32_t UsedType = 0;
    wxString Help;
    float fValue = 0;
    float fMAx = 0;
    float fMin = 0;
    float fStep = 0;
    wxString strUnit;
    int32_t nStrArraySize = 0;
    int32_t sDefault = 0;
    std::array<wxString, kMaxStrValues> sValues;
    wxString SValue;
    int32_t nChildCount = 0;
    // The first nChildCount slots hold the children, in the order they were attached; the
    // rest are null.
    std::array<CMpegStructs*, kMaxChildren> pChildren{};

    CMpegStructs() = default;
    ~CMpegStructs();
    CMpegStructs(const CMpegStructs&) = delete;
    CMpegStructs& operator=(const CMpegStructs&) = delete;
};

// Frees a node and its whole subtree; null does nothing. For trees that no holder owns.
void FreeParamTree(CMpegStructs* root);

struct ParamTreeDeleter {
    void operator()(CMpegStructs* p) const { FreeParamTree(p); }
};
using ParamTreePtr = std::unique_ptr<CMpegStructs, ParamTreeDeleter>;

// Holds the tree of one parameter file.
class CParamTree {
  public:
    CParamTree();
    virtual ~CParamTree();
    CParamTree(const CParamTree&) = delete;
    CParamTree& operator=(const CParamTree&) = delete;

    // Reads the parameter file at `path` into a new tree, freeing the previous one first (every
    // pointer into it is invalid afterwards). A missing or unreadable file gives the root alone.
    // Always TRUE.
    bool Load(const wxString& path);

    // The root ("TOP"), or null before the first Load.
    CMpegStructs* GetRoot() const { return m_pRoot.get(); }

    // Hands the tree over to the caller and leaves the holder empty (as before the first Load).
    ParamTreePtr Release() { return std::move(m_pRoot); }

    // Adds `node` to the node of key node->strFatherName found from `root`. Returns that parent,
    // or null when no node has the key or the parent has no free child slot; the node is then
    // not attached and stays the caller's.
    CMpegStructs* AttachNode(CMpegStructs* root, CMpegStructs* node);

    // Stores `child` in the next free slot of `parent`, which then owns it. Returns the parent,
    // or null (nothing stored, the child stays the caller's) when all kMaxChildren slots are taken.
    CMpegStructs* AppendChildNode(CMpegStructs* parent, CMpegStructs* child);

    // Frees a node and its subtree; null does nothing. The holder's root leaves the holder empty;
    // any other node must no longer sit in a parent's slot.
    void FreeNode(CMpegStructs* node);

    const std::map<wxString, wxString>& GetUnits() const { return m_mapUnits; }
    const wxString& GetValuesText() const { return m_strValues; }

  private:
    std::map<wxString, wxString> m_mapUnits; // option key -> unit text
    ParamTreePtr m_pRoot;
    wxString m_strValues; // "values" of section "allset"; kept, not used
};

// The node of the subtree of `node` whose key equals `key` exactly: the node itself first, then
// its children depth first in slot order. Null when there is none.
CMpegStructs* FindNode(CMpegStructs* node, const wxString& key);
const CMpegStructs* FindNode(const CMpegStructs* node, const wxString& key);

// The first direct child of `root` whose non-empty strShowName equals `name` exactly. A null
// root means the current profile's root (g_pParamRoot). Null when there is none.
CMpegStructs* FindNodeByShowName(CMpegStructs* root, const wxString& name);

// A new copy of `node` and its whole subtree, owned by the caller (free it with FreeParamTree
// or hold it in a ParamTreePtr). Null for null.
CMpegStructs* CloneParamNode(const CMpegStructs* node);
