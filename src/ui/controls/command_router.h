// The command router: in place of a hidden frame, it hands every command of the menu bar, the context
// menu and the command buttons to the dialog's command table, and every update query to its update
// handlers before a popup opens.
#pragma once

#include <functional>
#include <vector>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/window.h>

class CMenuBarCtrl;

// An update query for one command: the update handler says whether the item is enabled, ticked and
// what it reads. Fields left untouched keep the item as it is.
class CCmdUI {
  public:
    explicit CCmdUI(int id) : m_nID(id) {}

    const int m_nID; // the system command id

    void Enable(bool on = true) { m_bEnableSet = true, m_bEnabled = on; }
    void SetCheck(int check = 1) { m_bCheckSet = true, m_bChecked = check != 0; }
    void SetText(const wxString& text) { m_bTextSet = true, m_strText = text; }

    bool m_bEnableSet = false, m_bEnabled = true;
    bool m_bCheckSet = false, m_bChecked = false;
    bool m_bTextSet = false;
    wxString m_strText;
};

using CommandHandler = std::function<void(int systemId)>;
using UpdateHandler = std::function<void(CCmdUI* cmdUI)>;

class CCommandRouter {
  public:
    // Serves `dialog`: binds its wxEVT_MENU, wxEVT_BUTTON and wxEVT_MENU_OPEN events. The router
    // must not outlive the dialog's window.
    explicit CCommandRouter(wxWindow* dialog);
    ~CCommandRouter();
    CCommandRouter(const CCommandRouter&) = delete;
    CCommandRouter& operator=(const CCommandRouter&) = delete;

    // One row of the command table: the command (or the range first..last) with its handler and,
    // where it has one, its update handler. A later row for the same id takes precedence.
    void Add(int systemId, std::function<void()> handler, UpdateHandler update = {});
    void AddRange(int firstId, int lastId, CommandHandler handler, UpdateHandler update = {});
    // An update handler for a command that another row (or nothing) handles.
    void AddUpdate(int systemId, UpdateHandler update);

    // Runs the handler of `systemId`; false when the table has none.
    bool Execute(int systemId);
    // Runs the update handler of `systemId` on `cmdUI`; false when the table has none.
    bool Update(CCmdUI* cmdUI);
    bool HasHandler(int systemId) const;

    // Brings every item of `menu` and its submenus up to date through the update handlers: an item
    // without an update handler keeps its state; a tick on an item that cannot show one is ignored.
    void UpdateMenu(wxMenu* menu);

    // The menu bar whose keyboard access (Alt and the mnemonics, F10) PreTranslateKey serves.
    void AttachMenuBar(CMenuBarCtrl* bar) { m_pMenuBar = bar; }
    CMenuBarCtrl* GetMenuBar() const { return m_pMenuBar; }

    // Offers a key to the menu bar first, as the dialog's key pre-translation does; true when the
    // bar used it.
    bool PreTranslateKey(const wxKeyEvent& event);

  private:
    struct Row {
        int first, last;
        CommandHandler handler;
        UpdateHandler update;
    };
    const Row* FindHandlerRow(int systemId) const;
    const Row* FindUpdateRow(int systemId) const;
    void OnCommand(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);

    wxWindow* m_pDialog;
    CMenuBarCtrl* m_pMenuBar = nullptr;
    std::vector<Row> m_rows;
};
