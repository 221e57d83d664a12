// The preview player library: one playbin drawing into the window it is given.
#include "preview_player.h"

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace {

struct GstObjectDeleter {
    void operator()(gpointer object) const {
        if (object) gst_object_unref(object);
    }
};
using GstElementPtr = std::unique_ptr<GstElement, GstObjectDeleter>;

// How long a file still opening may go without any progress (bytes read, or a message from the
// pipeline) before it counts as one that cannot be played: a demuxer can wait for ever on a damaged
// file without posting an error. A slow disk or a busy machine still progresses, so this is no
// bound on how long an open may take.
constexpr std::chrono::seconds kStallLimit{20};

gint64 Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// The library is called from the user-interface thread, and its stop also from the
// conversion worker: one lock around every entry point.
class CPlayer {
public:
    void Init(guintptr window) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!EnsureGstreamer()) return;
        m_window = window;
        if (m_overlay && m_window) gst_video_overlay_set_window_handle(m_overlay, m_window);
    }

    void Start(const char* path) {
        std::lock_guard<std::mutex> lock(m_lock);
        StopLocked();
        // Until the pipeline says otherwise, whatever goes wrong below leaves a file that cannot play.
        m_status = PLAYER_STATUS_FAILED;
        if (!EnsureGstreamer() || !path || !*path || !EnsurePipeline()) return;

        GError* raw = nullptr;
        gchar* uri = gst_filename_to_uri(path, &raw);
        std::unique_ptr<GError, GErrorDeleter> error(raw);
        if (!uri) return;
        g_object_set(m_playbin.get(), "uri", uri, nullptr);
        g_free(uri);
        if (m_overlay && m_window) gst_video_overlay_set_window_handle(m_overlay, m_window);
        m_lastProgress = Now();
        if (gst_element_set_state(m_playbin.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
            m_status = PLAYER_STATUS_OPENING;
    }

    void Pause() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_playbin) return;
        GstState current = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(m_playbin.get(), &current, &pending, 0);
        GstState target = pending != GST_STATE_VOID_PENDING ? pending : current;
        if (target == GST_STATE_PLAYING) gst_element_set_state(m_playbin.get(), GST_STATE_PAUSED);
        else if (target == GST_STATE_PAUSED) gst_element_set_state(m_playbin.get(), GST_STATE_PLAYING);
    }

    void Seek(int percent) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_playbin) return;
        gint64 duration = 0;
        if (!gst_element_query_duration(m_playbin.get(), GST_FORMAT_TIME, &duration) || duration <= 0) return;
        // The caller reads positions back in whole seconds and cuts the conversion there: the seek
        // lands on the whole second nearest the fraction, and decodes up to that very frame rather
        // than stopping at the key frame before it, so the picture shown is the one at that second.
        const double fraction = std::clamp(percent, 0, 100) / 100.0;
        gint64 target =
            static_cast<gint64>(std::llround(double(duration) * fraction / GST_SECOND)) * GST_SECOND;
        if (target > duration) target = duration / GST_SECOND * GST_SECOND;
        gst_element_seek_simple(m_playbin.get(), GST_FORMAT_TIME,
                                GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), target);
    }

    void Stop() {
        std::lock_guard<std::mutex> lock(m_lock);
        StopLocked();
    }

    void Resize(guintptr window) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (window) m_window = window;
        if (!m_playbin || !m_overlay) return;
        gst_video_overlay_set_window_handle(m_overlay, m_window);
        if (m_scaledSinkPad) {
            // The plain X sink asks for the window's size in its caps: a reconfigure makes the
            // scaler upstream renegotiate to the new size.
            gst_pad_push_event(m_scaledSinkPad, gst_event_new_reconfigure());
            GstState current = GST_STATE_VOID_PENDING;
            gst_element_get_state(m_playbin.get(), &current, nullptr, 0);
            if (current == GST_STATE_PAUSED) {
                // While paused nothing flows: redraw the frame at the new size.
                gint64 position = 0;
                if (gst_element_query_position(m_playbin.get(), GST_FORMAT_TIME, &position))
                    gst_element_seek_simple(m_playbin.get(), GST_FORMAT_TIME,
                                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), position);
            }
        }
        gst_video_overlay_expose(m_overlay);
    }

    int GetStatus() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_status != PLAYER_STATUS_OPENING) return m_status;
        // Once the pipeline has prerolled, playbin knows the streams it plays.
        GstState current = GST_STATE_VOID_PENDING;
        gst_element_get_state(m_playbin.get(), &current, nullptr, 0);
        if (current < GST_STATE_PAUSED) {
            if (Now() - m_lastProgress.load() > std::chrono::nanoseconds(kStallLimit).count())
                AbandonStalledPipeline();
            return m_status;
        }
        gint videos = 0;
        g_object_get(m_playbin.get(), "n-video", &videos, nullptr);
        m_status = videos > 0 ? PLAYER_STATUS_PICTURE : PLAYER_STATUS_SOUND;
        return m_status;
    }

    void GetPos(int* position, int* length) {
        std::lock_guard<std::mutex> lock(m_lock);
        int pos = -1, len = -1;
        if (m_playbin) {
            gint64 value = 0;
            if (gst_element_query_position(m_playbin.get(), GST_FORMAT_TIME, &value) && value >= 0)
                pos = static_cast<int>(value / GST_SECOND);
            if (gst_element_query_duration(m_playbin.get(), GST_FORMAT_TIME, &value) && value >= 0)
                len = static_cast<int>(value / GST_SECOND);
        }
        if (position) *position = pos;
        if (length) *length = len;
    }

private:
    bool EnsureGstreamer() {
        if (!m_gstReady) m_gstReady = gst_init_check(nullptr, nullptr, nullptr);
        return m_gstReady;
    }

    bool EnsurePipeline() {
        if (m_playbin) return true;
        GstElement* playbin = gst_element_factory_make("playbin", "preview");
        if (!playbin) return false;
        m_playbin.reset(GST_ELEMENT(gst_object_ref_sink(playbin)));

        GstElement* sink = MakeVideoSink();
        if (sink) g_object_set(m_playbin.get(), "video-sink", sink, nullptr);

        // Every source playbin makes reports what it reads: progress of a file still opening.
        g_signal_connect(m_playbin.get(), "source-setup", G_CALLBACK(&CPlayer::OnSourceSetup), this);

        GstBus* bus = gst_element_get_bus(m_playbin.get());
        // Any message posted is progress too. Taken as it is posted, so a busy window that
        // dispatches the watch late does not make a progressing file look stalled.
        gst_bus_set_sync_handler(bus, &CPlayer::OnBusPosted, this, nullptr);
        // Runs on the default main context, which the GUI toolkit's loop dispatches.
        gst_bus_add_watch(bus, &CPlayer::OnBusMessage, this);
        gst_object_unref(bus);
        return true;
    }

    // Hardware-scaled XVideo where the display offers it; otherwise the plain X sink behind a
    // scaler that keeps the picture's shape with borders. In both, an identity in front of the
    // sink keeps the sink's buffer pool to the sink: offered upstream, a decoder plugged while a
    // file opens could still draw buffers from it after a stop let the sink close its display
    // connection, and crash in the sink. The frames are copied into the sink's images instead.
    GstElement* MakeVideoSink() {
        if (GstElement* xv = MakeSinkBin("identity drop-allocation=true ! xvimagesink name=xsink "
                                         "force-aspect-ratio=true")) {
            if (gst_element_set_state(xv, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
                gst_element_set_state(xv, GST_STATE_NULL);
                return UseSinkBin(xv, false);
            }
            gst_element_set_state(xv, GST_STATE_NULL);
            gst_object_unref(xv);
        }
        GstElement* x = MakeSinkBin("videoconvert ! videoscale add-borders=true ! "
                                    "identity drop-allocation=true ! ximagesink name=xsink "
                                    "force-aspect-ratio=true");
        return x ? UseSinkBin(x, true) : nullptr;
    }

    static GstElement* MakeSinkBin(const char* description) {
        GError* raw = nullptr;
        GstElement* bin = gst_parse_bin_from_description(description, TRUE, &raw);
        std::unique_ptr<GError, GErrorDeleter> error(raw);
        return bin ? GST_ELEMENT(gst_object_ref_sink(bin)) : nullptr;
    }

    // Keeps `bin` (our reference) as the video sink and takes its X sink as the overlay; a sink
    // that does not scale itself gets its picture from the scaler through `m_scaledSinkPad`.
    GstElement* UseSinkBin(GstElement* bin, bool scaled) {
        if (GstElement* xsink = gst_bin_get_by_name(GST_BIN(bin), "xsink")) {
            m_overlay = GST_VIDEO_OVERLAY(xsink);
            if (scaled) m_scaledSinkPad = gst_element_get_static_pad(xsink, "sink");
            gst_object_unref(xsink); // the bin keeps it
        }
        m_sinkBin.reset(bin);
        return bin; // playbin takes its own reference
    }

    // Called on a streaming thread or the thread that changed a state: no lock is taken.
    static void OnSourceSetup(GstElement*, GstElement* source, gpointer data) {
        GstPad* pad = gst_element_get_static_pad(source, "src");
        if (!pad) return;
        // Without a scheduling flag the probe sees the buffers pushed and those pulled alike.
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &CPlayer::OnSourceData, data, nullptr);
        gst_object_unref(pad);
    }

    static GstPadProbeReturn OnSourceData(GstPad*, GstPadProbeInfo*, gpointer data) {
        static_cast<CPlayer*>(data)->m_lastProgress = Now();
        return GST_PAD_PROBE_OK;
    }

    static GstBusSyncReply OnBusPosted(GstBus*, GstMessage*, gpointer data) {
        static_cast<CPlayer*>(data)->m_lastProgress = Now();
        return GST_BUS_PASS;
    }

    static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<CPlayer*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            // An unplayable file: the pipeline stops and the status says so; the window keeps
            // working. Going to NULL flushes the bus, so no error of this file outlives it.
            std::lock_guard<std::mutex> lock(self->m_lock);
            if (self->m_playbin) gst_element_set_state(self->m_playbin.get(), GST_STATE_NULL);
            self->m_status = PLAYER_STATUS_FAILED;
        }
        return TRUE;
    }

    // A source stuck in a read (a network mount that stopped answering) would hold up a state
    // change to NULL until the read returns: the stalled pipeline is stopped and released on a
    // thread of its own, and the next file gets a new one, so the caller never waits on it.
    void AbandonStalledPipeline() {
        m_status = PLAYER_STATUS_FAILED;
        GstBus* bus = gst_element_get_bus(m_playbin.get());
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_bus_remove_watch(bus);
        gst_object_unref(bus);
        if (m_scaledSinkPad) gst_object_unref(m_scaledSinkPad);
        m_scaledSinkPad = nullptr;
        m_overlay = nullptr;
        m_sinkBin.reset();
        GstElement* stalled = m_playbin.release();
        gst_element_call_async(
            stalled, [](GstElement* element, gpointer) { gst_element_set_state(element, GST_STATE_NULL); },
            stalled, [](gpointer element) { gst_object_unref(element); });
    }

    void StopLocked() {
        if (m_playbin) gst_element_set_state(m_playbin.get(), GST_STATE_NULL);
        m_status = PLAYER_STATUS_IDLE;
    }

    std::mutex m_lock;
    bool m_gstReady = false;
    guintptr m_window = 0;
    int m_status = PLAYER_STATUS_IDLE;
    // When the file last started last made progress (steady clock, nanoseconds).
    std::atomic<gint64> m_lastProgress{0};
    GstElementPtr m_playbin;
    GstElementPtr m_sinkBin;
    GstVideoOverlay* m_overlay = nullptr; // owned by the sink
    GstPad* m_scaledSinkPad = nullptr;
};

CPlayer& Player() {
    // Never destroyed: the library stays loaded until the process ends, and GStreamer's own
    // threads may still hold the pipeline while static destructors run.
    static CPlayer* player = new CPlayer;
    return *player;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void player_init(unsigned long window) { Player().Init(window); }
__attribute__((visibility("default"))) void player_start(const char* path) { Player().Start(path); }
__attribute__((visibility("default"))) void player_pause(void) { Player().Pause(); }
__attribute__((visibility("default"))) void player_seek(int percent) { Player().Seek(percent); }
__attribute__((visibility("default"))) void player_stop(void) { Player().Stop(); }
__attribute__((visibility("default"))) void player_resize(unsigned long window) { Player().Resize(window); }
__attribute__((visibility("default"))) void player_getpos(int* position, int* length) {
    Player().GetPos(position, length);
}
__attribute__((visibility("default"))) void player_getstatus(int* status) {
    const int value = Player().GetStatus();
    if (status) *status = value;
}
}
