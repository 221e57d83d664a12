// The seek check of one preview pipeline: what its demuxers and its video sink show after a seek.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <mutex>

// Learns where the file's timestamps begin (the origin) from what leaves the demuxers, and checks
// every seek on the first frame that reaches the video sink: a frame later than the time sought,
// a frame decoded before the decoder was given a key frame (made without the frames it depends
// on), the end of the file, a decoder error or a pipeline that stopped moving before any frame is
// a miss, whose frames are dropped and which asks the player, from the main loop, to seek again
// from further back.
//
// One check belongs to one pipeline: its probes and main-loop callbacks hold a reference to it and
// nothing else, so a pipeline given up reaches no other pipeline's state through them. It has a
// lock of its own, taken in the streaming threads; the player calls it under its own lock, and
// the check never calls the player with its lock held.
class CSeekCheck : public std::enable_shared_from_this<CSeekCheck> {
public:
    // Called on the main loop when the seek `seqnum` missed; `TakeRetry` says whether it still
    // stands and where to seek.
    using RetryRequest = std::function<void(CSeekCheck& check, guint32 seqnum)>;

    explicit CSeekCheck(RetryRequest retry);
    CSeekCheck(const CSeekCheck&) = delete;
    CSeekCheck& operator=(const CSeekCheck&) = delete;

    // Watches what reaches the video sink's pad.
    void WatchSink(GstPad* pad);
    // Watches what leaves `demuxer`'s source pads, those it has and those it adds.
    void WatchDemuxer(GstElement* demuxer);
    // Watches what enters a video decoder: whether a seek's decoding began at a key frame.
    void WatchDecoder(GstElement* decoder);

    // A new file: the origin is learnt again and no seek is in check.
    void Reset();
    // Stops acting on anything: the pipeline is given up.
    void Disarm();
    // The stream time of the file's first timestamp (before the demuxer's segment when sound
    // starts before the picture), 0 until it is known.
    gint64 Origin();

    // The flushing accurate seek to stream time `target`, decoding from `back` before it (0: from
    // where the demuxer's own seek starts), for the caller to send; `checked` says whether its
    // first frame is checked. It is the seek in check from now on.
    GstEvent* BeginSeek(GstClockTime target, GstClockTime back, bool checked);
    // Whether the missed seek `seqnum` is still the one in check; if so, where to seek again from
    // how far back.
    bool TakeRetry(guint32 seqnum, GstClockTime* target, GstClockTime* back);
    // A stream error as it is posted, in the thread that posts it (in order with the streams, so
    // an error is never taken for a later seek's): whether it belongs to the last seek, which
    // has shown no frame yet. Taken so, it is the miss of a checked seek; after an unchecked one
    // (into the last second, which may lie past the last frame) the file is still playable.
    bool TakeStreamError();

private:
    enum class State { Idle, Waiting, Armed, Missed }; // Waiting for its segment at the sink, Armed for its first frame

    static GstPadProbeReturn OnSinkData(GstPad*, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn OnDemuxerData(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn OnDecoderData(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static void OnDemuxerPad(GstElement*, GstPad* pad, gpointer data);
    static gboolean OnStallDue(gpointer data);
    static gboolean OnRetrySeek(gpointer data);

    GstPadProbeReturn SinkData(GstPadProbeInfo* info);
    GstPadProbeReturn DemuxerData(GstPad* pad, GstPadProbeInfo* info);
    GstPadProbeReturn DecoderData(GstPad* pad, GstPadProbeInfo* info);
    bool DecodedWithoutKeyLocked(GstClockTime pts) const;
    void WatchPad(GstPad* pad, GstPadProbeCallback callback);
    void WatchForStall(guint32 seqnum, gint64 afterUs);
    void ForgetSeekLocked();
    void MissedLocked();
    bool CanSeekBackLocked() const;

    const RetryRequest m_retry;
    std::mutex m_lock;
    bool m_disarmed = false;
    gint64 m_origin = 0; // stream time of the file's first timestamp
    bool m_originKnown = false;
    bool m_originOpen = true;  // still learning it: until the first seek
    gint64 m_streamOffset = 0; // stream time less timestamp in the demuxer's first segment
    bool m_streamOffsetKnown = false;
    // The seek whose first frame is still to be checked.
    State m_state = State::Idle;
    guint32 m_seqnum = GST_SEQNUM_INVALID;
    GstClockTime m_target = GST_CLOCK_TIME_NONE; // stream time of the frame asked for
    GstClockTime m_start = 0;                    // where the demuxer was asked to start
    GstClockTime m_back = 0;                     // how far before `m_target` that is; 0 for the demuxer's own seek
    bool m_checked = false;                      // its first frame is judged (else only awaited)
    GstSegment m_segment{};                      // the sink's segment of the seek
    gint64 m_lastProgress = 0; // when a buffer last left a demuxer (monotonic clock, microseconds)
    // What the video decoder was given after the seek: anything, a key frame, and that key
    // frame's timestamp (none when it carries none).
    bool m_decoderArmed = false; // the seek's segment reached the decoder
    bool m_decoderFed = false;
    bool m_keySeen = false;
    GstClockTime m_keyPts = GST_CLOCK_TIME_NONE;
};
