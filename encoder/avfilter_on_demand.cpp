// The filter library loaded on first use: a probe never filters, so the program starts without
// libavfilter and the libraries it pulls in; a conversion loads it with its first filter call.
// Every libavfilter function the encoder calls is defined here and forwards to the library; a
// call added elsewhere without its entry here fails to link.
#include "console.h"
#include "shutdown.h"

#include <cstdint>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/macros.h>
}

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace {
void* Library() {
    static void* handle = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* name = "libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR);
        handle = dlopen(name, RTLD_NOW | RTLD_GLOBAL);
        // Without the filter library nothing can be converted: say why and stop, without the
        // output begun and without running the destructors the decoders' threads may still need.
        if (!handle) zarvo::AbandonRunWithoutLibrary("load", name, dlerror());
        zarvo::InstallLibraryLogIn(handle);
    });
    return handle;
}

template <typename Fn> Fn Resolve(Fn, const char* symbol) {
    void* address = dlsym(Library(), symbol);
    if (!address) zarvo::AbandonRunWithoutLibrary("find", symbol, dlerror());
    return reinterpret_cast<Fn>(address);
}
} // namespace

// Forwards a call to the function of the same name in the library, resolved once.
#define CORVANE_FORWARD(ret, name, params, args)                                                             \
    ret name params {                                                                                        \
        static const auto fn = Resolve(&name, #name);                                                        \
        return fn args;                                                                                      \
    }

extern "C" {
CORVANE_FORWARD(int, av_buffersink_get_frame, (AVFilterContext * ctx, AVFrame* frame), (ctx, frame))
CORVANE_FORWARD(AVRational, av_buffersink_get_time_base, (const AVFilterContext* ctx), (ctx))
CORVANE_FORWARD(void, av_buffersink_set_frame_size, (AVFilterContext * ctx, unsigned frame_size),
                (ctx, frame_size))
CORVANE_FORWARD(int, av_buffersrc_add_frame_flags, (AVFilterContext * ctx, AVFrame* frame, int flags),
                (ctx, frame, flags))
CORVANE_FORWARD(int, av_buffersrc_close, (AVFilterContext * ctx, int64_t pts, unsigned flags),
                (ctx, pts, flags))
CORVANE_FORWARD(const AVFilter*, avfilter_get_by_name, (const char* name), (name))
CORVANE_FORWARD(AVFilterGraph*, avfilter_graph_alloc, (void), ())
CORVANE_FORWARD(int, avfilter_graph_config, (AVFilterGraph * graphctx, void* log_ctx), (graphctx, log_ctx))
CORVANE_FORWARD(int, avfilter_graph_create_filter,
                (AVFilterContext * *filt_ctx, const AVFilter* filt, const char* name, const char* args,
                 void* opaque, AVFilterGraph* graph_ctx),
                (filt_ctx, filt, name, args, opaque, graph_ctx))
CORVANE_FORWARD(void, avfilter_graph_free, (AVFilterGraph * *graph), (graph))
CORVANE_FORWARD(int, avfilter_graph_parse_ptr,
                (AVFilterGraph * graph, const char* filters, AVFilterInOut** inputs, AVFilterInOut** outputs,
                 void* log_ctx),
                (graph, filters, inputs, outputs, log_ctx))
CORVANE_FORWARD(AVFilterInOut*, avfilter_inout_alloc, (void), ())
CORVANE_FORWARD(void, avfilter_inout_free, (AVFilterInOut * *inout), (inout))
}
