// The message-box switch point.
#include "msgbox.h"

#include "codepage.h"
#include "paths.h"

#include <cstdio>
#include <mutex>

namespace {
// AppMessageBox copies the handler under this lock and calls the copy after releasing it, so a
// handler may itself call SetMessageBoxHandler without blocking.
std::mutex g_handlerLock;

int DefaultMessageBox(const wxString& text, const wxString& caption, unsigned style) {
    std::fprintf(stderr, "%s: %s\n", ToUtf8(caption).c_str(), ToUtf8(text).c_str());
    // Only the low four bits choose the buttons: MB_YESNO | MB_ICONWARNING is 0x34, giving 0x4 and
    // IDYES; MB_OKCANCEL gives IDOK.
    return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
}

MessageBoxHandler& Handler() {
    static MessageBoxHandler handler = DefaultMessageBox;
    return handler;
}
} // namespace

wxString GetApplicationName() { return SplitPath(GetExecutablePath()).name; }

int AppMessageBox(const wxString& text, unsigned style) {
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_handlerLock);
        handler = Handler();
    }
    return handler(text, GetApplicationName(), style);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(g_handlerLock);
    MessageBoxHandler old = std::move(Handler());
    // An empty handler brings back the default, so the slot is never empty.
    Handler() = handler ? std::move(handler) : MessageBoxHandler(DefaultMessageBox);
    return old;
}
