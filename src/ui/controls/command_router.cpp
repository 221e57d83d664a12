// The command router: the dialog's command table serving its menu bar, context menu and buttons.
#include "command_router.h"

#include "command_ids.h"
#include "menu_bar.h"
#include "menus.h"

CCommandRouter::CCommandRouter(wxWindow* dialog) : m_pDialog(dialog) {
    m_pDialog->Bind(wxEVT_MENU, &CCommandRouter::OnCommand, this);
    m_pDialog->Bind(wxEVT_BUTTON, &CCommandRouter::OnCommand, this);
    m_pDialog->Bind(wxEVT_MENU_OPEN, &CCommandRouter::OnMenuOpen, this);
}

CCommandRouter::~CCommandRouter() {
    m_pDialog->Unbind(wxEVT_MENU, &CCommandRouter::OnCommand, this);
    m_pDialog->Unbind(wxEVT_BUTTON, &CCommandRouter::OnCommand, this);
    m_pDialog->Unbind(wxEVT_MENU_OPEN, &CCommandRouter::OnMenuOpen, this);
}

void CCommandRouter::Add(int systemId, std::function<void()> handler, UpdateHandler update) {
    CommandHandler call;
    if (handler) call = [handler = std::move(handler)](int) { handler(); };
    m_rows.push_back({systemId, systemId, std::move(call), std::move(update)});
}

void CCommandRouter::AddRange(int firstId, int lastId, CommandHandler handler, UpdateHandler update) {
    m_rows.push_back({firstId, lastId, std::move(handler), std::move(update)});
}

void CCommandRouter::AddUpdate(int systemId, UpdateHandler update) {
    m_rows.push_back({systemId, systemId, {}, std::move(update)});
}

// Later rows take precedence, so the table is searched from its end.
const CCommandRouter::Row* CCommandRouter::FindHandlerRow(int systemId) const {
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        if (row->handler && systemId >= row->first && systemId <= row->last) return &*row;
    return nullptr;
}

const CCommandRouter::Row* CCommandRouter::FindUpdateRow(int systemId) const {
    for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row)
        if (row->update && systemId >= row->first && systemId <= row->last) return &*row;
    return nullptr;
}

bool CCommandRouter::HasHandler(int systemId) const {
    return FindHandlerRow(systemId) != nullptr;
}

bool CCommandRouter::Execute(int systemId) {
    const Row* row = FindHandlerRow(systemId);
    if (!row) return false;
    // A copy: the handler may change the table (a later row replacing this one).
    CommandHandler handler = row->handler;
    handler(systemId);
    return true;
}

bool CCommandRouter::Update(CCmdUI* cmdUI) {
    const Row* row = FindUpdateRow(cmdUI->m_nID);
    if (!row) return false;
    UpdateHandler update = row->update;
    update(cmdUI);
    return true;
}

void CCommandRouter::UpdateMenu(wxMenu* menu) {
    if (!menu) return;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->IsSeparator()) continue;
        if (item->IsSubMenu()) {
            UpdateMenu(item->GetSubMenu());
            continue;
        }
        CCmdUI cmdUI(FromWxId(item->GetId()));
        if (!Update(&cmdUI)) continue;
        if (cmdUI.m_bEnableSet && item->IsEnabled() != cmdUI.m_bEnabled) item->Enable(cmdUI.m_bEnabled);
        // wx cannot tick a plain item; the menus mark every item that an update handler ticks.
        if (cmdUI.m_bCheckSet && item->IsCheckable() && item->IsChecked() != cmdUI.m_bChecked)
            item->Check(cmdUI.m_bChecked);
        if (cmdUI.m_bTextSet) SetMenuItemText(item, cmdUI.m_strText);
    }
}

bool CCommandRouter::PreTranslateKey(const wxKeyEvent& event) {
    return m_pMenuBar && m_pMenuBar->PreTranslateKey(event);
}

void CCommandRouter::OnCommand(wxCommandEvent& event) {
    if (!Execute(FromWxId(event.GetId()))) event.Skip();
}

void CCommandRouter::OnMenuOpen(wxMenuEvent& event) {
    // Every popup (and each submenu as it opens) is brought up to date before it shows.
    UpdateMenu(event.GetMenu());
    event.Skip();
}
