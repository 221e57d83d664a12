// Web addresses: the check and the hand-over to the desktop's default browser.
#include "web_address.h"

#include "process.h"

bool IsWebAddress(const wxString& address) {
    const wxString lower = address.Lower();
    size_t hostStart = 0;
    if (lower.StartsWith("http://"))
        hostStart = 7;
    else if (lower.StartsWith("https://"))
        hostStart = 8;
    else
        return false;
    if (address.length() <= hostStart || address[hostStart] == '/') return false;
    for (wxUniChar c : address)
        if (c.GetValue() <= 0x20 || c.GetValue() == 0x7F) return false;
    return true;
}

bool OpenWebAddress(const wxString& address) {
    if (!IsWebAddress(address)) return false;
    return LaunchDetached({"xdg-open", address});
}
