// Menus 128 (the menu bar) and 105 (the task list's context menu) as data, and wx menus built from them.
#pragma once

#include <memory>
#include <span>
#include <wx/menu.h>

constexpr int IDR_MAINMENU = 128; // the menu bar
constexpr int IDR_TASKMENU = 105; // the task list's context menu: one popup whose name is never shown

enum class MenuRowKind {
    Popup, // opens a submenu: the rows up to the matching End are its items
    End,   // closes the innermost open Popup
    Item,  // a command item
    Separator,
};

// One row of a menu resource, read in order like a resource script: Popup ... End nests.
struct MenuItemDef {
    MenuRowKind kind;
    int id;           // the system command id of an Item; 0 otherwise
    const char* text; // UTF-8, with "&" before the mnemonic; empty for separators and ends
    bool checkable;   // an Item that an update handler ticks (the look, language and preview items)
};

// The rows of menu `menuId` (IDR_MAINMENU or IDR_TASKMENU); empty for any other id.
std::span<const MenuItemDef> GetMenuResource(int menuId);

// Builds menu `menuId` as a wx menu whose items are its top-level popups (each an item with a
// submenu, as the resource has it), item ids mapped with ToWxId. Null for an unknown id.
std::unique_ptr<wxMenu> LoadMenuResource(int menuId);

// Builds the popup at `position` among the top-level popups of menu `menuId` as a menu of its own,
// ready for PopupMenu. Null when there is no such popup.
std::unique_ptr<wxMenu> LoadMenuPopup(int menuId, int position);

// The text of a menu item, and setting it. wx refuses an empty text for an item, but a language file
// may well give one: it is kept as a single blank, which shows nothing, and read back as empty.
wxString GetMenuItemText(const wxMenuItem* item);
void SetMenuItemText(wxMenuItem* item, const wxString& text);

// A deep copy of `menu`: texts, ids, kinds, enabled and checked states, submenus.
std::unique_ptr<wxMenu> CloneMenu(const wxMenu& menu);
