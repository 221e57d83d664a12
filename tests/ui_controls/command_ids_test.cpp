// The one mapping between the system's command ids and wx ids.
#include <gtest/gtest.h>
#include <set>
#include <wx/defs.h>

#include "command_ids.h"

namespace {
// Every command id the main window's menus, buttons and keys use.
const int kCommandIds[] = {ID_FILE_ADD,
                           ID_VIEW_PREVIEW,
                           ID_SAVE_TASK,
                           ID_EDIT_PLAY,
                           ID_EDIT_DELETE,
                           ID_TASK_INFO,
                           ID_OPTIONS,
                           ID_VIEW_PROPERTY,
                           ID_HELP_ABOUT,
                           ID_HELP_FEEDBACK,
                           ID_PERSONAL_SET,
                           ID_HELP_CONTENTS,
                           ID_PLAY_CONVERTED_FILE,
                           ID_ADD_CONVERTED_FILE,
                           ID_OPEN_CONVERTED_FOLDER,
                           32833,
                           32834,
                           32835,
                           32836,
                           32837,
                           32838,
                           32839,
                           32840,
                           32841,
                           32842,
                           32861,
                           32862,
                           32863,
                           32864,
                           32865,
                           32866,
                           32867,
                           ID_FILE_OPEN,
                           ID_EDIT_SELECT_ALL,
                           57665 /* exit */,
                           57670 /* help */};
} // namespace

// Each listed command id must map to a wx id below 0x7FFF and above both wx's standard ids and
// 2000, and must come back unchanged through FromWxId. The set catches any two listed ids that end
// up with the same wx id.
TEST(CommandIds, EveryCommandIdMapsBelowTheMenuLimitAndBack) {
    std::set<int> seen;
    for (int id : kCommandIds) {
        const int wxId = ToWxId(id);
        SCOPED_TRACE(id);
        EXPECT_LT(wxId, 0x7FFF);
        // Clear of wx's own standard ids and of the dialog's control ids.
        EXPECT_GT(wxId, wxID_HIGHEST);
        EXPECT_GT(wxId, 2000);
        EXPECT_EQ(FromWxId(wxId), id);
        EXPECT_TRUE(seen.insert(wxId).second) << "two commands share a wx id";
    }
}

// Every id of the 0x8000 to 0x83FF block (0x400 ids) and the 0xE000 to 0xEFFF block (0x1000 ids)
// must round-trip and stay below 0x7FFF. The set's size equalling their sum shows no two of these
// ids share a wx id, even across the two blocks.
TEST(CommandIds, WholeBlocksRoundTripOneToOne) {
    std::set<int> seen;
    for (int id = 0x8000; id < 0x8400; ++id) {
        ASSERT_EQ(FromWxId(ToWxId(id)), id);
        ASSERT_LT(ToWxId(id), 0x7FFF);
        seen.insert(ToWxId(id));
    }
    for (int id = 0xE000; id < 0xF000; ++id) {
        ASSERT_EQ(FromWxId(ToWxId(id)), id);
        ASSERT_LT(ToWxId(id), 0x7FFF);
        seen.insert(ToWxId(id));
    }
    EXPECT_EQ(seen.size(), size_t(0x400 + 0x1000));
}

// Ids outside the blocks pass through both functions unchanged, including the dialog's control
// ids, wxID_OK and wxID_CANCEL.
TEST(CommandIds, ControlIdsAndSmallIdsAreTheirOwnWxIds) {
    for (int id : {1, 16, 1000, 1025, 1045, 1047, 1068, 1186, 1204, 1208, int(wxID_OK), int(wxID_CANCEL)}) {
        EXPECT_EQ(ToWxId(id), id);
        EXPECT_EQ(FromWxId(id), id);
    }
    // The window ids of the bars lie above the blocks and are left alone.
    EXPECT_EQ(ToWxId(0xE806 + 0x1000), 0xE806 + 0x1000);
}

// The static_asserts need ToWxId and FromWxId to work in constant expressions, so a wrong value
// fails the build; the test body only records a pass.
TEST(CommandIds, CompileTimeMapping) {
    static_assert(ToWxId(32771) == 0x6003);
    static_assert(FromWxId(ToWxId(57665)) == 57665);
    SUCCEED();
}
