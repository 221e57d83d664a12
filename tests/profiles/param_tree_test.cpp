// Reading parameter files into trees, and searching, freeing and copying trees.
#include "param_tree.h"
#include "profile_list.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary directory, one file path inside it and one CParamTree. Every
// LoadText call rewrites that same file and reloads it, so a later call replaces the tree an
// earlier call returned.
class ParamTreeTest : public testing::Test {
  protected:
    // This member is declared before `file` because members are initialized in declaration order,
    // and `file` is built from `dir`.
    TempDir dir;
    wxString file = dir / "p.ini";
    // Nodes returned by LoadText and LoadOne belong to this holder. They stay valid only until the
    // next Load or FreeNode of the root.
    CParamTree tree;

    // EXPECT_TRUE is used here rather than ASSERT_TRUE because gtest's ASSERT macros return void,
    // which a function that returns a pointer cannot do.
    CMpegStructs* LoadText(const std::string& text) {
        WriteBytes(file, text);
        EXPECT_TRUE(tree.Load(file));
        return tree.GetRoot();
    }
    // Loads a file with one node (parent TOP) whose section holds `keys`.
    CMpegStructs* LoadOne(const std::string& keys) {
        // The caller's keys are appended after the fixed header, so they land in the [node0]
        // section. The count of 1 makes the loader read that section.
        CMpegStructs* root = LoadText("[allset]\nnumbersofnodes=1\n[node0]\nstrFatherName=TOP\n" + keys);
        // This returns null when the load built no root or the node did not attach. Callers then
        // stop on their own ASSERT_NE instead of reading an unset child slot.
        return root && root->nChildCount == 1 ? root->pChildren[0] : nullptr;
    }
};

// This checks what every load builds even from nothing: an enabled group root keyed TOP with no
// children. Its ASSERT_NE ends only this helper, not the calling test.
void ExpectRootAlone(const CMpegStructs* root) {
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->strCelltName, "TOP");
    EXPECT_EQ(root->Enable, 1);
    EXPECT_EQ(root->nValueType, kValueTypeGroup);
    EXPECT_EQ(root->nChildCount, 0);
}

// There is no root before the first load. An empty file, a missing count, a zero count (even with
// a [node0] present), a negative count and a missing file all load successfully to the bare root.
TEST_F(ParamTreeTest, EmptyOrMissingFilesGiveTheRootAlone) {
    EXPECT_EQ(tree.GetRoot(), nullptr);
    for (const char* text :
         {"", "[allset]\nvalues=x\n", "[allset]\nnumbersofnodes=0\n[node0]\nstrFatherName=TOP\n",
          "[allset]\nnumbersofnodes=-3\n"}) {
        SCOPED_TRACE(text);
        ExpectRootAlone(LoadText(text));
    }
    EXPECT_TRUE(tree.Load(dir / "missing.ini"));
    ExpectRootAlone(tree.GetRoot());
}

// Every key a node section can carry is set here. The expectations below show that strSwitch and
// strUnit are not read from the file but derived from the key "vb".
TEST_F(ParamTreeTest, ReadsEveryFieldOfAListNode) {
    CMpegStructs* n =
        LoadOne("strCelltName=vb\nstrShowName=Video Bitrate\nstrLocal=1,3\nAlowEdit=1\nnUserMode=3\n"
                "UsedType=7\nEnable=TRUE\nnValueType=1\nnStrArraySize=2\nsValues[0]=500k|500\n"
                "sValues[1]=800k|800\nSValue=ignored\nfValue=25.6\nfMAx=100\nfMin=-2\nfStep=0.5\n"
                "Help=Bits per second\nnLevel=4\nsDefault=1\n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->strCelltName, "vb");
    EXPECT_EQ(n->strShowName, "Video Bitrate");
    EXPECT_EQ(n->strFatherName, "TOP");
    EXPECT_EQ(n->strLocal, "1,3");
    EXPECT_EQ(n->AlowEdit, 1);
    EXPECT_EQ(n->nUserMode, 3);
    EXPECT_EQ(n->UsedType, 7);
    EXPECT_EQ(n->Enable, 1);
    EXPECT_EQ(n->nValueType, kValueTypeList);
    EXPECT_EQ(n->nStrArraySize, 2);
    EXPECT_EQ(n->sValues[0], "500k|500");
    EXPECT_EQ(n->sValues[1], "800k|800");
    // Slots past nStrArraySize stay empty.
    EXPECT_EQ(n->sValues[2], "");
    // SValue is skipped because nValueType=1 makes this a list cell.
    EXPECT_EQ(n->SValue, ""); // only text cells read it
    EXPECT_FLOAT_EQ(n->fValue, 25.6f);
    EXPECT_FLOAT_EQ(n->fMAx, 100);
    EXPECT_FLOAT_EQ(n->fMin, -2);
    EXPECT_FLOAT_EQ(n->fStep, 0.5f);
    EXPECT_EQ(n->Help, "Bits per second");
    EXPECT_EQ(n->nLevel, 4);
    EXPECT_EQ(n->sDefault, 1);
    EXPECT_EQ(n->strSwitch, "-vb");
    EXPECT_EQ(n->strUnit, "Kb/s");
    EXPECT_EQ(n->nChildCount, 0);
}

// The rows pin each conversion. Enable is 1 only for the exact text "TRUE", not for "true" or
// "yes". Any nonzero AlowEdit, including 5 and -1, becomes 1. Missing integers read as -1.
// nStrArraySize is read only for lists, so it is -1 for a list without a count and 0 otherwise.
// SValue is kept only for type 4. fValue takes the leading number of its text ("  29.97fps" gives
// 29.97, "-1.5e1" gives -15), or 0 when there is none.
TEST_F(ParamTreeTest, FieldConversions) {
    struct Case {
        std::string keys;
        int alowEdit, enable, valueType, arraySize, sDefault, level;
        float fValue;
        const char* svalue;
    } cases[] = {
        {"Enable=true\n", 0, 0, -1, 0, -1, -1, 0, ""},
        {"Enable=TRUE\nAlowEdit=5\n", 1, 1, -1, 0, -1, -1, 0, ""},
        {"AlowEdit=-1\nEnable=yes\n", 1, 0, -1, 0, -1, -1, 0, ""},
        {"nValueType=1\n", 0, 0, 1, -1, -1, -1, 0, ""}, // list without a count
        {"nValueType=4\nnStrArraySize=3\nSValue=hello world\n", 0, 0, 4, 0, -1, -1, 0, "hello world"},
        {"nValueType=2\nnStrArraySize=3\nSValue=x\nfValue=abc\n", 0, 0, 2, 0, -1, -1, 0, ""},
        {"fValue=  29.97fps\nsDefault=2\nnLevel=0\n", 0, 0, -1, 0, 2, 0, 29.97f, ""},
        {"fValue=-1.5e1\n", 0, 0, -1, 0, -1, -1, -15, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        CMpegStructs* n = LoadOne("strCelltName=k\n" + c.keys);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->AlowEdit, c.alowEdit);
        EXPECT_EQ(n->Enable, c.enable);
        EXPECT_EQ(n->nValueType, c.valueType);
        EXPECT_EQ(n->nStrArraySize, c.arraySize);
        EXPECT_EQ(n->sDefault, c.sDefault);
        EXPECT_EQ(n->nLevel, c.level);
        EXPECT_FLOAT_EQ(n->fValue, c.fValue);
        EXPECT_EQ(n->SValue, c.svalue);
    }
}

// The switch is "-" followed by the key exactly as written. The unit follows the key
// case-sensitively, so "VB" gets none, while "s" and "vcodec" have no unit either.
TEST_F(ParamTreeTest, SwitchAndUnitFollowTheKey) {
    struct Case {
        const char* key;
        const char* sw;
        const char* unit;
    } cases[] = {{"vb", "-vb", "Kb/s"}, {"ab", "-ab", "Kb/s"}, {"ar", "-ar", "Hz"},      {"r", "-r", "fps"},
                 {"VB", "-VB", ""},     {"s", "-s", ""},       {"vcodec", "-vcodec", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CMpegStructs* n = LoadOne(std::string("strCelltName=") + c.key + "\n");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->strSwitch, c.sw);
        EXPECT_EQ(n->strUnit, c.unit);
    }
    // Four of the keys above carry a unit, and GetUnits reports four entries.
    EXPECT_EQ(tree.GetUnits().size(), 4u);
}

// Sections are read in index order, and a node attaches only to a parent already in the tree.
// "early" names a parent that appears later, "orphan" names none, and "top" fails the
// case-sensitive match with TOP, so all three are dropped. The [allset] values text is kept as
// written.
TEST_F(ParamTreeTest, NodesAttachToEarlierParentsOnly) {
    CMpegStructs* root = LoadText("[allset]\nnumbersofnodes=6\nvalues=a,b\n"
                                  "[node0]\nstrCelltName=video\nstrFatherName=TOP\n"
                                  "[node1]\nstrCelltName=vb\nstrFatherName=video\n"
                                  "[node2]\nstrCelltName=early\nstrFatherName=late\n" // parent comes later
                                  "[node3]\nstrCelltName=late\nstrFatherName=TOP\n"
                                  "[node4]\nstrCelltName=orphan\nstrFatherName=nowhere\n"
                                  "[node5]\nstrCelltName=r\nstrFatherName=top\n"); // key case matters
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.GetValuesText(), "a,b");
    ASSERT_EQ(root->nChildCount, 2);
    EXPECT_EQ(root->pChildren[0]->strCelltName, "video");
    EXPECT_EQ(root->pChildren[1]->strCelltName, "late");
    // The slot just past the last child is null.
    EXPECT_EQ(root->pChildren[2], nullptr);
    ASSERT_EQ(root->pChildren[0]->nChildCount, 1);
    EXPECT_EQ(root->pChildren[0]->pChildren[0]->strCelltName, "vb");
    EXPECT_EQ(FindNode(root, "early"), nullptr);
    EXPECT_EQ(FindNode(root, "orphan"), nullptr);
    EXPECT_EQ(FindNode(root, "r"), nullptr);
}

// With a count of 3 and only [node0] present, the absent sections add nothing. In the second file,
// an absent [node1] would carry an empty parent key matching node0's empty key, yet it still
// attaches nothing. The section [NODE2] is read despite its uppercase name.
TEST_F(ParamTreeTest, OnlyNodeSectionsThatExistAreRead) {
    CMpegStructs* root = LoadText("[allset]\nnumbersofnodes=3\n[node0]\nstrCelltName=a\nstrFatherName=TOP\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->nChildCount, 1);
    // A node with an empty key: missing sections, whose empty parent key would name it, add nothing.
    root = LoadText("[allset]\nnumbersofnodes=3\n[node0]\nstrFatherName=TOP\n[NODE2]\nstrCelltName=b\n"
                    "strFatherName=TOP\n");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->nChildCount, 2);
    EXPECT_EQ(root->pChildren[0]->nChildCount, 0);
    EXPECT_EQ(root->pChildren[1]->strCelltName, "b");
}

// The node count is capped at kMaxParamNodes. Sections 0, 1 and kMaxParamNodes-1 are read, and
// section kMaxParamNodes is not, so both the huge count and 100000 give three children.
TEST_F(ParamTreeTest, ADamagedNodeCountIsBounded) {
    // Read section by section, two billion nodes would keep the window from appearing for months.
    for (const char* count : {"2147483647", "100000"}) {
        SCOPED_TRACE(count);
        std::string text = std::string("[allset]\nnumbersofnodes=") + count + "\n";
        for (int i : {0, 1, kMaxParamNodes - 1, kMaxParamNodes})
            text += "[node" + std::to_string(i) + "]\nstrCelltName=n" + std::to_string(i) +
                    "\nstrFatherName=TOP\n";
        CMpegStructs* root = LoadText(text);
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->nChildCount, 3);
        EXPECT_EQ(root->pChildren[2]->strCelltName, wxString::Format("n%d", kMaxParamNodes - 1));
    }
}

// One file overfills every limit at once: 45 list entries, a 30-character strLocal and 32 children
// under one parent.
TEST_F(ParamTreeTest, LimitsAreKeptWithoutOverrun) {
    std::string text =
        "[allset]\nnumbersofnodes=33\n[node0]\nstrCelltName=big\nstrFatherName=TOP\nnValueType=1\n"
        "nStrArraySize=45\nstrLocal=" +
        std::string(30, 'L') + "\n";
    for (int i = 0; i < 45; ++i)
        text += "sValues[" + std::to_string(i) + "]=v" + std::to_string(i) + "\n";
    for (int i = 1; i < 33; ++i)
        text +=
            "[node" + std::to_string(i) + "]\nstrCelltName=c" + std::to_string(i) + "\nstrFatherName=big\n";
    CMpegStructs* root = LoadText(text);
    ASSERT_NE(root, nullptr);
    CMpegStructs* big = root->pChildren[0];
    EXPECT_EQ(big->nStrArraySize, kMaxStrValues);
    // The last entry kept is "v39", and entries past kMaxStrValues are dropped.
    EXPECT_EQ(big->sValues[kMaxStrValues - 1], "v39");
    EXPECT_EQ(big->strLocal.length(), kLocalChars - 1);
    ASSERT_EQ(big->nChildCount, kMaxChildren);
    EXPECT_EQ(big->pChildren[kMaxChildren - 1]->strCelltName, "c30");
    // c1 through c30 fill the parent's slots, and c31 and c32 are not attached anywhere in the
    // tree.
    EXPECT_EQ(FindNode(root, "c31"), nullptr); // a 31st child is dropped, not attached

    // A 249-character text value is cut to kValueChars-1 characters.
    CMpegStructs* n = LoadOne("strCelltName=t\nnValueType=4\nSValue=" + std::string(249, 'x') + "\n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->SValue.length(), kValueChars - 1);
}

// AttachNode returns the parent the node joined, or null when no node has the child's parent key.
// In that case the node stays the caller's, which is why `stray` is freed here. AppendChildNode
// adds to the given parent until kMaxChildren, then refuses. The appended children are not freed
// here and go with the root.
TEST_F(ParamTreeTest, AttachAndAppend) {
    ParamTreePtr root(new CMpegStructs);
    root->strCelltName = "TOP";
    auto* child = new CMpegStructs;
    child->strFatherName = "TOP";
    EXPECT_EQ(tree.AttachNode(root.get(), child), root.get());
    EXPECT_EQ(root->nChildCount, 1);
    auto* stray = new CMpegStructs;
    stray->strFatherName = "none";
    EXPECT_EQ(tree.AttachNode(root.get(), stray), nullptr);
    EXPECT_EQ(root->nChildCount, 1);
    FreeParamTree(stray);
    for (int i = 1; i < kMaxChildren; ++i)
        ASSERT_EQ(tree.AppendChildNode(root.get(), new CMpegStructs), root.get());
    ParamTreePtr extra(new CMpegStructs);
    EXPECT_EQ(tree.AppendChildNode(root.get(), extra.get()), nullptr); // full: stays the caller's
    EXPECT_EQ(root->nChildCount, kMaxChildren);
    // FreeNode accepts a null node.
    tree.FreeNode(nullptr);
}

// The search checks a node before its children and finishes a child's subtree before moving to the
// next sibling. The root itself matches "TOP" ahead of node3's "TOP". The "k" under g ("deep") is
// found before the root's own "k". Matching is case-sensitive.
TEST_F(ParamTreeTest, FindNodeSearchesDepthFirst) {
    CMpegStructs* root = LoadText("[allset]\nnumbersofnodes=4\n"
                                  "[node0]\nstrCelltName=g\nstrFatherName=TOP\n"
                                  "[node1]\nstrCelltName=k\nstrFatherName=g\nHelp=deep\n"
                                  "[node2]\nstrCelltName=k\nstrFatherName=TOP\nHelp=shallow\n"
                                  "[node3]\nstrCelltName=TOP\nstrFatherName=g\n");
    EXPECT_EQ(FindNode(root, "TOP"), root);
    ASSERT_NE(FindNode(root, "k"), nullptr);
    EXPECT_EQ(FindNode(root, "k")->Help, "deep");
    EXPECT_EQ(FindNode(root, "K"), nullptr);
    // The cast gives nullptr the node pointer type, and a null root finds nothing.
    EXPECT_EQ(FindNode(static_cast<CMpegStructs*>(nullptr), "k"), nullptr);
}

// Only the root's direct children are compared, and the first match wins, so "b" is found before
// "d". The grandchild "Deep" is not found. An empty name matches nothing, even though "a" has an
// empty show name. Matching is case-sensitive.
TEST_F(ParamTreeTest, FindNodeByShowNameLooksAtDirectChildrenOnly) {
    CMpegStructs* root = LoadText("[allset]\nnumbersofnodes=4\n"
                                  "[node0]\nstrCelltName=a\nstrShowName=\nstrFatherName=TOP\n"
                                  "[node1]\nstrCelltName=b\nstrShowName=Video Size\nstrFatherName=TOP\n"
                                  "[node2]\nstrCelltName=c\nstrShowName=Deep\nstrFatherName=b\n"
                                  "[node3]\nstrCelltName=d\nstrShowName=Video Size\nstrFatherName=TOP\n");
    ASSERT_NE(FindNodeByShowName(root, "Video Size"), nullptr);
    EXPECT_EQ(FindNodeByShowName(root, "Video Size")->strCelltName, "b");
    EXPECT_EQ(FindNodeByShowName(root, ""), nullptr);
    EXPECT_EQ(FindNodeByShowName(root, "Deep"), nullptr);
    EXPECT_EQ(FindNodeByShowName(root, "video size"), nullptr);

    // No root: the current profile's.
    CMpegStructs* saved = g_pParamRoot;
    g_pParamRoot = nullptr;
    EXPECT_EQ(FindNodeByShowName(nullptr, "Video Size"), nullptr);
    g_pParamRoot = root;
    EXPECT_EQ(FindNodeByShowName(nullptr, "Video Size"), root->pChildren[1]);
    g_pParamRoot = saved;
}

// Cloning null gives null. Otherwise every node at every level is a new object, carrying the
// derived switch, the list entries, the numbers and the children. The copy is owned by a
// ParamTreePtr, separate from the holder.
TEST_F(ParamTreeTest, CloneOwnsADeepCopy) {
    CMpegStructs* root =
        LoadText("[allset]\nnumbersofnodes=3\n"
                 "[node0]\nstrCelltName=vcodec\nstrFatherName=TOP\nnValueType=1\nnStrArraySize=1\n"
                 "sValues[0]=mpeg4|MPEG-4\nsDefault=0\nfValue=2.5\nEnable=TRUE\n"
                 "[node1]\nstrCelltName=ab\nstrFatherName=TOP\n"
                 "[node2]\nstrCelltName=inner\nstrFatherName=ab\n");
    EXPECT_EQ(CloneParamNode(nullptr), nullptr);
    ParamTreePtr copy(CloneParamNode(root));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->nChildCount, 2);
    const CMpegStructs* c0 = copy->pChildren[0];
    EXPECT_NE(c0, root->pChildren[0]);
    EXPECT_EQ(c0->strCelltName, "vcodec");
    EXPECT_EQ(c0->strSwitch, "-vcodec");
    EXPECT_EQ(c0->sValues[0], "mpeg4|MPEG-4");
    EXPECT_FLOAT_EQ(c0->fValue, 2.5f);
    EXPECT_EQ(c0->Enable, 1);
    ASSERT_EQ(copy->pChildren[1]->nChildCount, 1);
    EXPECT_NE(copy->pChildren[1]->pChildren[0], root->pChildren[1]->pChildren[0]);
    EXPECT_EQ(copy->pChildren[1]->pChildren[0]->strCelltName, "inner");

    // The copy survives the original's replacement, and edits stay apart.
    copy->pChildren[0]->sDefault = 5;
    LoadText("");
    EXPECT_EQ(copy->pChildren[0]->sDefault, 5);
    EXPECT_EQ(copy->pChildren[1]->pChildren[0]->strCelltName, "inner");
}

// The second load discards the first tree entirely. Freeing the root through FreeNode also clears
// the holder's pointer, so the holder does not free it a second time.
TEST_F(ParamTreeTest, SecondLoadReplacesTheTree) {
    CMpegStructs* first =
        LoadText("[allset]\nnumbersofnodes=1\n[node0]\nstrCelltName=a\nstrFatherName=TOP\n");
    ASSERT_EQ(first->nChildCount, 1);
    CMpegStructs* second =
        LoadText("[allset]\nnumbersofnodes=1\n[node0]\nstrCelltName=b\nstrFatherName=TOP\n");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pChildren[0]->strCelltName, "b");
    EXPECT_EQ(FindNode(second, "a"), nullptr);
    tree.FreeNode(tree.GetRoot()); // freeing the root empties the holder, once
    EXPECT_EQ(tree.GetRoot(), nullptr);
}

} // namespace
