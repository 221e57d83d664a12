// Loading the FFmpeg libraries' outside libraries at their first call (see lazy_imports.S).
//
// The program carries libavformat, libavcodec, libswresample and libavutil inside it, so at
// start-up it maps only the few libraries whose data those read in place. Codec and protocol
// libraries (x265, librsvg with cairo and pango, gnutls, libssh, VA-API...) are loaded when one
// of their functions is first called: a probe that never encodes and never opens a network
// protocol does not pay for them.
#include "shutdown.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string_view>

namespace {

struct LazyImport {
    const char* library;
    const char* name;
};

#define CORVANE_LAZY_IMPORT(library, name) {library, #name},
constexpr LazyImport kImports[] = {
#include "lazy_imports.inc"
};
#undef CORVANE_LAZY_IMPORT

constexpr size_t kImportCount = sizeof kImports / sizeof kImports[0];

// One handle per library name; the names in kImports are literals, so equal names share storage
// only by chance: they are compared by text.
struct LoadedLibrary {
    const char* name = nullptr;
    void* handle = nullptr;
};

std::mutex g_loadLock;
LoadedLibrary g_loaded[64];
size_t g_loadedCount = 0;

// Without the library the operation cannot go on: say why and stop, as for any missing library,
// without the unfinished output.
[[noreturn]] void Fail(const char* what, const char* name, const char* reason) {
    zarvo::AbandonRunWithoutLibrary(what, name, reason);
}

void* Library(const char* name) {
    std::lock_guard<std::mutex> lock(g_loadLock);
    for (size_t i = 0; i < g_loadedCount; ++i)
        if (std::string_view(g_loaded[i].name) == name) return g_loaded[i].handle;
    // Global, as a library linked at start-up would be: libraries loaded later may need its symbols.
    void* handle = dlopen(name, RTLD_LAZY | RTLD_GLOBAL);
    if (!handle) Fail("load", name, dlerror());
    if (g_loadedCount < sizeof g_loaded / sizeof g_loaded[0]) g_loaded[g_loadedCount++] = {name, handle};
    return handle;
}

void* XmlVariable(const char* name) {
    void* address = dlsym(Library("libxml2.so.2"), name);
    if (!address) Fail("find", name, dlerror());
    return address;
}

void ForwardXmlFree(void* memory) {
    (*static_cast<void (**)(void*)>(XmlVariable("xmlFree")))(memory);
}

void* ForwardXmlRealloc(void* memory, size_t size) {
    return (*static_cast<void* (**)(void*, size_t)>(XmlVariable("xmlRealloc")))(memory, size);
}

// librabbitmq's amqp_bytes_t and amqp_table_t: a count and a pointer.
struct AmqpEmpty {
    size_t count;
    void* data;
};

} // namespace

extern "C" {
// Data the FFmpeg code reads in place, which would otherwise map its library (and OpenSSL or ICU
// behind it) at start-up. librabbitmq's empty values are {0, NULL}, and the code only passes
// copies of them. libxml2's allocator variables are only called on what libxml2 returned, so the
// library is loaded by then; they call through the library's own variables.
extern const AmqpEmpty amqp_empty_bytes;
extern const AmqpEmpty amqp_empty_table;
const AmqpEmpty amqp_empty_bytes{0, nullptr};
const AmqpEmpty amqp_empty_table{0, nullptr};
void (*xmlFree)(void*) = ForwardXmlFree;
void* (*xmlRealloc)(void*, size_t) = ForwardXmlRealloc;

extern std::atomic<void*> corvane_lazy_slots[];

// Called by the entry point of function `index` at its first call: loads its library, finds the
// function and fills the slot, so the next call goes straight to it. Threads that race here find
// the same address.
void* CorvaneResolveLazyImport(size_t index) {
    if (index >= kImportCount) std::abort();
    const LazyImport& import = kImports[index];
    void* address = dlsym(Library(import.library), import.name);
    if (!address) Fail("find", import.name, dlerror());
    corvane_lazy_slots[index].store(address, std::memory_order_release);
    return address;
}
}
