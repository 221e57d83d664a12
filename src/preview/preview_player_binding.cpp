// Loading the preview player library.
#include "preview_player_binding.h"

#include "codepage.h"
#include "paths.h"

#include <dlfcn.h>

namespace {
// Casts whatever address dlsym finds to the entry's function type. An absent name gives a null
// pointer, which the final check in Bind turns into false.
template <typename Fn> Fn Symbol(void* module, const char* name) {
    return reinterpret_cast<Fn>(::dlsym(module, name));
}
} // namespace

bool CPreviewPlayer::Bind() {
    const char* name = "preview.dll";
    // The executable's folder is tried first, its path converted to UTF-8 for dlopen. Only if that
    // fails does the bare name go through the loader's usual search.
    m_module = ::dlopen(ToUtf8(GetExecutableFolder() + name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_module) m_module = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!m_module) return false;
    // Each entry point is looked up on its own. When Bind returns false, the pointers that were
    // found stay set and the module stays loaded.
    player_init = Symbol<InitFn>(m_module, "player_init");
    player_start = Symbol<StartFn>(m_module, "player_start");
    player_pause = Symbol<VoidFn>(m_module, "player_pause");
    player_seek = Symbol<SeekFn>(m_module, "player_seek");
    player_stop = Symbol<VoidFn>(m_module, "player_stop");
    // player_resize shares InitFn's signature and takes the window id, as player_init does.
    player_resize = Symbol<InitFn>(m_module, "player_resize");
    player_getpos = Symbol<GetPosFn>(m_module, "player_getpos");
    player_getstatus = Symbol<GetStatusFn>(m_module, "player_getstatus");
    // A library without one of them would be called through a null pointer later.
    return player_init && player_start && player_pause && player_seek && player_stop && player_resize &&
           player_getpos && player_getstatus;
}
