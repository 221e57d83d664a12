// The binding of the preview player library "preview.dll", loaded at run time.
#pragma once

#include <wx/string.h>

class CPreviewPlayer {
public:
    using InitFn = void (*)(unsigned long window);
    using StartFn = void (*)(const char* path);
    using VoidFn = void (*)();
    using SeekFn = void (*)(int percent);
    using GetPosFn = void (*)(int* position, int* length);
    using GetStatusFn = void (*)(int* status);

    // What player_getstatus reports of the file last started.
    enum Status {
        kStatusFailed = -1,
        kStatusIdle = 0,
        kStatusOpening = 1,
        kStatusPicture = 2,
        kStatusSound = 3
    };

    CPreviewPlayer() = default;
    // The library stays loaded until the process ends.
    virtual ~CPreviewPlayer() = default;

    // Loads "preview.dll" from the application folder (then the usual library search) and takes
    // its entry points. False when the library cannot be loaded or lacks one of them.
    bool Bind();

    InitFn player_init = nullptr;
    StartFn player_start = nullptr;
    VoidFn player_pause = nullptr;
    SeekFn player_seek = nullptr;
    VoidFn player_stop = nullptr;
    InitFn player_resize = nullptr;
    GetPosFn player_getpos = nullptr;
    GetStatusFn player_getstatus = nullptr;

private:
    void* m_module = nullptr;
};
