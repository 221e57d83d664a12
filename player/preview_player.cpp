// The preview player library: one playbin drawing into the window it is given.
#include "preview_player.h"
#include "seek_check.h"

#include <gst/gst.h>
#include <gst/video/videooverlay.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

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
constexpr gint64 kStallLimitUs = 20 * G_USEC_PER_SEC;

struct GErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// decodebin's answers to autoplug-select (GstAutoplugSelectResult, which the playback plug-in
// keeps to itself).
constexpr int kAutoplugTry = 0;
constexpr int kAutoplugSkip = 2;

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
        *m_progress = g_get_monotonic_time();
        if (gst_element_set_state(m_playbin.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE)
            m_status = PLAYER_STATUS_OPENING;
    }

    void Pause() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_playbin) return;
        GstState current = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
        gst_element_get_state(m_playbin.get(), &current, &pending, 0);
        GstState target = pending != GST_STATE_VOID_PENDING ? pending : current;
        if (target == GST_STATE_PLAYING) {
            // The caller reads the paused position in whole seconds and cuts there: the pause
            // settles on the whole second playback has reached, showing the frame a cut at that
            // second starts with rather than the one playback stopped at, up to a second later.
            gint64 position = -1;
            const bool known = gst_element_query_position(m_playbin.get(), GST_FORMAT_TIME, &position) && position >= 0;
            ForgetShownFrame();
            gst_element_set_state(m_playbin.get(), GST_STATE_PAUSED);
            if (known) {
                SeekToSecondLocked(std::max<gint64>(0, position - Origin()) / GST_SECOND * GST_SECOND);
                // Playing on goes on from where playback was, not from that second: a pause and a
                // resume never step back.
                m_resumeAt = static_cast<GstClockTime>(position);
            }
        } else if (target == GST_STATE_PAUSED) {
            ForgetShownFrame();
            const GstClockTime resumeAt = std::exchange(m_resumeAt, GST_CLOCK_TIME_NONE);
            if (resumeAt != GST_CLOCK_TIME_NONE) SeekLocked(resumeAt, 0);
            gst_element_set_state(m_playbin.get(), GST_STATE_PLAYING);
        }
    }

    void Seek(int percent) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_playbin) return;
        gint64 duration = 0;
        if (!gst_element_query_duration(m_playbin.get(), GST_FORMAT_TIME, &duration) || duration <= 0) return;
        // The caller reads positions back in whole seconds and cuts the conversion there: the seek
        // lands on a whole second, counted from the file's first timestamp, and shows the frame
        // being shown at that very time rather than the key frame before it. The caller's thumb
        // counts the whole seconds of the length (as GetPos reports it) and sends its whole
        // percentage: the second is the one whose percentage that is, the one nearest the fraction
        // where several are (lengths above 100 s); where none is, the one nearest the fraction. The
        // nearest alone would not do where the length is not whole: of 29.9 s, the thumb at 28 of
        // 29 sends 96 %, and 28.7 s would give 29 again.
        percent = std::clamp(percent, 0, 100);
        const gint64 length = duration / GST_SECOND;
        gint64 second = std::llround(double(duration) * percent / 100.0 / GST_SECOND);
        const gint64 first = (percent * length + 99) / 100, last = ((percent + 1) * length + 99) / 100 - 1;
        if (first <= last) second = std::clamp(second, first, last);
        m_resumeAt = GST_CLOCK_TIME_NONE; // playing on starts from the second sought
        SeekToSecondLocked(std::min(second * GST_SECOND, length * GST_SECOND));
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
        // The sink learns the window's size and draws its last frame again.
        gst_video_overlay_expose(m_overlay);
        if (!m_scaledSinkPad || !ScaledSizeChanged()) return;
        // The plain X sink asks for the window's size in its caps: a reconfigure makes the scaler
        // upstream renegotiate to the new size.
        gst_pad_push_event(m_scaledSinkPad, gst_event_new_reconfigure());
        GstState current = GST_STATE_VOID_PENDING;
        gst_element_get_state(m_playbin.get(), &current, nullptr, 0);
        if (current != GST_STATE_PAUSED) return;
        // While paused nothing flows: the frame shown is decoded again at the new size. The
        // position a paused pipeline reports is its clock's, which may lie before the frame
        // shown: the frame of the last seek is sought again, from where that seek decoded.
        const ShownFrame shown = m_shown;
        gint64 position = 0;
        if (shown.time != GST_CLOCK_TIME_NONE)
            SeekLocked(shown.time, shown.back);
        else if (gst_element_query_position(m_playbin.get(), GST_FORMAT_TIME, &position) && position >= 0)
            SeekLocked(static_cast<GstClockTime>(position), 0);
    }

    int GetStatus() {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_status != PLAYER_STATUS_OPENING) return m_status;
        // Once the pipeline has prerolled, playbin knows the streams it plays.
        GstState current = GST_STATE_VOID_PENDING;
        gst_element_get_state(m_playbin.get(), &current, nullptr, 0);
        if (current < GST_STATE_PAUSED) {
            if (g_get_monotonic_time() - m_progress->load() > kStallLimitUs)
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
            // Positions count from the file's first timestamp, as the encoder's cut does.
            if (gst_element_query_position(m_playbin.get(), GST_FORMAT_TIME, &value) && value >= 0)
                pos = static_cast<int>(std::max<gint64>(0, value - Origin()) / GST_SECOND);
            if (gst_element_query_duration(m_playbin.get(), GST_FORMAT_TIME, &value) && value >= 0)
                len = static_cast<int>(value / GST_SECOND);
        }
        if (position) *position = pos;
        if (length) *length = len;
    }

private:
    // Whether the plain X sink's window, as the sink last measured it, differs in size from the
    // picture it was given; a sink given no picture yet has nothing to draw again.
    bool ScaledSizeChanged() {
        guint64 windowWidth = 0, windowHeight = 0;
        g_object_get(m_overlay, "window-width", &windowWidth, "window-height", &windowHeight, nullptr);
        GstCaps* caps = gst_pad_get_current_caps(m_scaledSinkPad);
        if (!caps) return false;
        gint width = 0, height = 0;
        const GstStructure* structure = gst_caps_get_structure(caps, 0);
        const bool sized = gst_structure_get_int(structure, "width", &width) &&
                           gst_structure_get_int(structure, "height", &height);
        gst_caps_unref(caps);
        return !sized || guint64(width) != windowWidth || guint64(height) != windowHeight;
    }

    bool EnsureGstreamer() {
        if (!m_gstReady) m_gstReady = gst_init_check(nullptr, nullptr, nullptr);
        return m_gstReady;
    }

    bool EnsurePipeline() {
        if (m_playbin) return true;
        GstElement* playbin = gst_element_factory_make("playbin", "preview");
        if (!playbin) return false;
        m_playbin.reset(GST_ELEMENT(gst_object_ref_sink(playbin)));
        // The new pipeline's own seek check: a retry it asks for is made while it is still ours.
        m_check = std::make_shared<CSeekCheck>([this](CSeekCheck& check, guint32 seqnum) { RetrySeek(check, seqnum); });

        g_signal_connect_data(m_playbin.get(), "element-setup", G_CALLBACK(&CPlayer::OnElementSetup),
                              new std::shared_ptr<CSeekCheck>(m_check),
                              [](gpointer check, GClosure*) { delete static_cast<std::shared_ptr<CSeekCheck>*>(check); },
                              GConnectFlags(0));
        GstElement* sink = MakeVideoSink();
        if (sink) {
            g_object_set(m_playbin.get(), "video-sink", sink, nullptr);
            if (GstPad* pad = gst_element_get_static_pad(sink, "sink")) {
                m_check->WatchSink(pad);
                gst_object_unref(pad);
            }
        }

        // Every source playbin makes reports what it reads: progress of a file still opening.
        // The pipeline's own: a pipeline given up that reads on marks no later file as progressing.
        m_progress = std::make_shared<std::atomic<gint64>>(0);
        g_signal_connect_data(m_playbin.get(), "source-setup", G_CALLBACK(&CPlayer::OnSourceSetup),
                              new ProgressRef{m_progress}, [](gpointer data, GClosure*) { ProgressRef::Free(data); },
                              GConnectFlags(0));

        GstBus* bus = gst_element_get_bus(m_playbin.get());
        // Any message posted is progress too. Taken as it is posted, so a busy window that
        // dispatches the watch late does not make a progressing file look stalled.
        gst_bus_set_sync_handler(bus, &CPlayer::OnBusPosted, new BusPosted{{m_progress}, m_check}, &BusPosted::Free);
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
    // The flip turns the picture as the file's orientation tag says (a phone's portrait clip), as
    // the encoder turns it; the converter before it lets it take any decoder's format.
    GstElement* MakeVideoSink() {
        if (GstElement* xv = MakeSinkBin("videoconvert ! videoflip video-direction=auto ! "
                                         "identity drop-allocation=true ! xvimagesink name=xsink "
                                         "force-aspect-ratio=true")) {
            if (gst_element_set_state(xv, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
                gst_element_set_state(xv, GST_STATE_NULL);
                return UseSinkBin(xv, false);
            }
            gst_element_set_state(xv, GST_STATE_NULL);
            gst_object_unref(xv);
        }
        GstElement* x = MakeSinkBin("videoconvert ! videoflip video-direction=auto ! videoconvert ! "
                                    "videoscale add-borders=true ! identity drop-allocation=true ! "
                                    "ximagesink name=xsink force-aspect-ratio=true");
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
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &CPlayer::OnSourceData,
                          new ProgressRef{*static_cast<ProgressRef*>(data)}, &ProgressRef::Free);
        gst_object_unref(pad);
    }

    static GstPadProbeReturn OnSourceData(GstPad*, GstPadProbeInfo*, gpointer data) {
        ProgressRef::Mark(data);
        return GST_PAD_PROBE_OK;
    }

    static GstBusSyncReply OnBusPosted(GstBus*, GstMessage* message, gpointer data) {
        auto* posted = static_cast<BusPosted*>(data);
        ProgressRef::Mark(&posted->progress);
        if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return GST_BUS_PASS;
        // A seek that reached the end before any frame makes the video decoder say it decoded
        // none, and may stop the demuxer's thread: the miss of a checked seek, sought again from
        // further back, which the flush of that seek mends; after a seek into the last second,
        // nothing. Judged as it is posted, while that seek is still the last: on the main loop a
        // later seek could already have shown its frame, and the file would be given up.
        GError* raw = nullptr;
        gst_message_parse_error(message, &raw, nullptr);
        std::unique_ptr<GError, GErrorDeleter> error(raw);
        if (error && error->domain == GST_STREAM_ERROR && posted->check->TakeStreamError()) return GST_BUS_DROP;
        return GST_BUS_PASS;
    }

    static gboolean OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
        auto* self = static_cast<CPlayer*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            std::lock_guard<std::mutex> lock(self->m_lock);
            // An unplayable file: the pipeline stops and the status says so; the window keeps
            // working. Going to NULL flushes the bus, so no error of this file outlives it.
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
        m_check->Disarm();
        m_check.reset();
        m_progress.reset();
        m_shown = ShownFrame();
        m_resumeAt = GST_CLOCK_TIME_NONE;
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
        m_shown = ShownFrame();
        m_resumeAt = GST_CLOCK_TIME_NONE;
        if (m_check) m_check->Reset();
    }

    void ForgetShownFrame() { m_shown = ShownFrame(); }

    // The stream time of the file's first timestamp, 0 until it is known.
    gint64 Origin() { return m_check ? m_check->Origin() : 0; }

    // Seeks to `second`, a whole second counted from the file's first timestamp.
    void SeekToSecondLocked(gint64 second) {
        SeekLocked(static_cast<GstClockTime>(std::max<gint64>(0, second + Origin())), 0);
    }

    // A flushing accurate seek to stream time `target`, decoding from `back` before it (0: from
    // where the demuxer's own seek starts). Demuxers without an index (MPEG program and transport
    // streams) start at the time itself or a fixed distance before it, so the decoder may find no
    // key frame until after the frame asked for, or none at all: the first frame that reaches the
    // sink tells, and a miss is sought again from further back. The frames before `target` are
    // decoded and dropped, as the segment starts at `target` whatever point the demuxer reads from.
    void SeekLocked(GstClockTime target, GstClockTime back) {
        gint videos = 0;
        g_object_get(m_playbin.get(), "n-video", &videos, nullptr);
        // Every seek of a file with a picture is checked, into its last second too: a seek past
        // the picture's end, once its decoder has had a key frame, is left as it is.
        const bool check = videos > 0;
        m_shown = {target, back};
        gst_element_send_event(m_playbin.get(), m_check->BeginSeek(target, back, check));
    }

    // Asked for by the seek check on the main loop: the seek `seqnum` missed and is made again
    // from further back, if its pipeline is still ours and no newer seek, stop or file took over.
    void RetrySeek(CSeekCheck& check, guint32 seqnum) {
        std::lock_guard<std::mutex> lock(m_lock);
        GstClockTime target = GST_CLOCK_TIME_NONE, back = 0;
        if (m_playbin && &check == m_check.get() && check.TakeRetry(seqnum, &target, &back)) SeekLocked(target, back);
    }

    // Every element playbin plugs, in the thread that plugs it (possibly under m_lock).
    static void OnElementSetup(GstElement*, GstElement* element, gpointer check) {
        GstElementFactory* factory = gst_element_get_factory(element);
        if (!factory) return;
        if (std::strcmp(GST_OBJECT_NAME(factory), "decodebin") == 0)
            g_signal_connect(element, "autoplug-select", G_CALLBACK(&CPlayer::OnAutoplugSelect), nullptr);
        const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        CSeekCheck& seekCheck = **static_cast<std::shared_ptr<CSeekCheck>*>(check);
        if (klass && std::strstr(klass, "Demux")) seekCheck.WatchDemuxer(element);
        if (klass && std::strstr(klass, "Decoder") && std::strstr(klass, "Video")) seekCheck.WatchDecoder(element);
    }

    // The input is the one file the user named: nothing that fetches other files or addresses
    // (playlists of segments, manifests, session descriptions) is plugged for it, so such a file
    // fails like any other the player cannot play.
    static int OnAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer) {
        const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        if (klass && (std::strstr(klass, "Adaptive") || std::strstr(klass, "Network") || std::strstr(klass, "Source")))
            return kAutoplugSkip;
        return kAutoplugTry;
    }

    // What a probe or handler of one pipeline holds to mark that pipeline's progress.
    struct ProgressRef {
        std::shared_ptr<std::atomic<gint64>> when; // last progress, monotonic clock, microseconds
        static void Mark(gpointer data) { *static_cast<ProgressRef*>(data)->when = g_get_monotonic_time(); }
        static void Free(gpointer data) { delete static_cast<ProgressRef*>(data); }
    };

    // What the bus's sync handler needs: the pipeline's progress, and its own check.
    struct BusPosted {
        ProgressRef progress;
        std::shared_ptr<CSeekCheck> check;
        static void Free(gpointer data) { delete static_cast<BusPosted*>(data); }
    };

    // The frame the last seek showed: its stream time, and how far before it that seek decoded from.
    struct ShownFrame {
        GstClockTime time = GST_CLOCK_TIME_NONE;
        GstClockTime back = 0;
    };

    std::mutex m_lock;
    ShownFrame m_shown; // of the last seek since playback last paused or resumed
    // Where a pause from playback found it (stream time), to play on from there; none once the
    // user sought while paused.
    GstClockTime m_resumeAt = GST_CLOCK_TIME_NONE;
    // The seek check of the pipeline `m_playbin`; its probes hold it too.
    std::shared_ptr<CSeekCheck> m_check;
    bool m_gstReady = false;
    guintptr m_window = 0;
    int m_status = PLAYER_STATUS_IDLE;
    // When the file last started last made progress (monotonic clock, microseconds).
    std::shared_ptr<std::atomic<gint64>> m_progress; // of the pipeline `m_playbin`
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
