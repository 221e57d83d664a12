// Command ids of the main window's menus, buttons and keys, and the one mapping between them and wx ids.
#pragma once

// The system's command ids.
constexpr int ID_APP_EXIT = 57665;               // "E&xit", the application object asks and closes
constexpr int ID_HELP = 57670;                   // F1, the help contents
constexpr int ID_FILE_ADD = 32771;              // "&Add File", "&Add file", hidden "Open" button
constexpr int ID_VIEW_PREVIEW = 32772;          // "View Preview", hidden "New" button
constexpr int ID_SAVE_TASK = 32773;             // hidden "Save Task" button
constexpr int ID_EDIT_PLAY = 32777;             // "&Play"
constexpr int ID_EDIT_DELETE = 32778;           // "&Delete", "Delete" button, Delete key
constexpr int ID_TASK_INFO = 32779;             // "Task Info" button
constexpr int ID_OPTIONS = 32781;               // hidden "Options" button
constexpr int ID_VIEW_PROPERTY = 32791;         // "&Property", "Propert&y", "Property" button
constexpr int ID_HELP_ABOUT = 32794;            // "&About Corvane"
constexpr int ID_HELP_FEEDBACK = 32797;         // "&Feedback"
constexpr int ID_PERSONAL_SET = 32799;          // "&Task Info" (menu bar), "&Personal Set" (context menu)
constexpr int ID_HELP_CONTENTS = 32800;         // "&Contents"
constexpr int ID_PLAY_CONVERTED_FILE = 32809;   // "Play Converted File"
constexpr int ID_ADD_CONVERTED_FILE = 32811;    // no menu item
constexpr int ID_OPEN_CONVERTED_FOLDER = 32812; // "&Open Converted Files Folder "

// The looks of the "&Application Look" popup, first to last.
constexpr int ID_VIEW_APPLOOK_2000 = 32833;
constexpr int ID_VIEW_APPLOOK_XP = 32834;
constexpr int ID_VIEW_APPLOOK_2003 = 32835;
constexpr int ID_VIEW_APPLOOK_WIN_XP = 32836;
constexpr int ID_VIEW_APPLOOK_VS2005 = 32837;
constexpr int ID_VIEW_APPLOOK_2007_BLUE = 32838;
constexpr int ID_VIEW_APPLOOK_2007_BLACK = 32839;
constexpr int ID_VIEW_APPLOOK_2007_SILVER = 32840;
constexpr int ID_VIEW_APPLOOK_2007_AQUA = 32841;
constexpr int ID_VIEW_APPLOOK_VS2008 = 32842;
constexpr int ID_VIEW_APPLOOK_FIRST = ID_VIEW_APPLOOK_2000;
constexpr int ID_VIEW_APPLOOK_LAST = ID_VIEW_APPLOOK_VS2008;

// The languages of the "&Set Language" popup.
constexpr int ID_LANG_ENGLISH = 32861;
constexpr int ID_LANG_CHINESE_SIMPLIFIED = 32862;
constexpr int ID_LANG_CHINESE_TRADITIONAL = 32863;
constexpr int ID_LANG_JAPANESE = 32864;
constexpr int ID_LANG_GERMAN = 32865;
constexpr int ID_LANG_FRENCH = 32866;
constexpr int ID_LANG_SPANISH = 32867;
constexpr int ID_LANG_FIRST = ID_LANG_ENGLISH;
constexpr int ID_LANG_LAST = ID_LANG_SPANISH;

// The framework's standard commands that the language file names.
constexpr int ID_FILE_OPEN = 57601;
constexpr int ID_EDIT_SELECT_ALL = 57642;

// The About entry of the system menu.
constexpr int IDM_ABOUTBOX = 0x0010;

// wx refuses menu item ids and window ids of 0x7FFF and above, so the two blocks of system ids that
// lie there are shifted into two free blocks below it, one to one: every menu item, and every window
// whose id is such a system id (the command buttons, the menu and status bars), takes ToWxId of it.
// Every other id is its own wx id. The target blocks lie above wx's own standard ids (up to 5999) and
// far above the control ids (below 2000); no system id lies in them.
namespace command_id_map {
constexpr int kCommandBlock = 0x8000;    // 32768..33791: the application's commands
constexpr int kFrameworkBlock = 0xE000;  // 57344..61439: the framework's standard commands
constexpr int kCommandTarget = 0x6000;   // 24576..25599
constexpr int kFrameworkTarget = 0x6800; // 26624..30719
constexpr int kCommandSize = 0x400;
constexpr int kFrameworkSize = 0x1000;
} // namespace command_id_map

// The wx id under which a menu item or event carries the system id `systemId`.
constexpr int ToWxId(int systemId) {
    using namespace command_id_map;
    if (systemId >= kCommandBlock && systemId < kCommandBlock + kCommandSize)
        return systemId - kCommandBlock + kCommandTarget;
    if (systemId >= kFrameworkBlock && systemId < kFrameworkBlock + kFrameworkSize)
        return systemId - kFrameworkBlock + kFrameworkTarget;
    return systemId;
}

// The system id that the wx id `wxId` stands for; ids outside the two target blocks are themselves.
constexpr int FromWxId(int wxId) {
    using namespace command_id_map;
    if (wxId >= kCommandTarget && wxId < kCommandTarget + kCommandSize)
        return wxId - kCommandTarget + kCommandBlock;
    if (wxId >= kFrameworkTarget && wxId < kFrameworkTarget + kFrameworkSize)
        return wxId - kFrameworkTarget + kFrameworkBlock;
    return wxId;
}
