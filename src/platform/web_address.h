// Opening a web address with the desktop's default browser.
#pragma once

#include <wx/string.h>

// True for an address the program may hand to the browser: "http://" or "https://" (in any
// case) followed by a host, with no blank or control character anywhere.
bool IsWebAddress(const wxString& address);

// Opens a web address with the desktop's default handler ("xdg-open" with the address as its one
// argument; no shell). Anything that is not a web address is refused. True when the handler was
// started.
bool OpenWebAddress(const wxString& address);
