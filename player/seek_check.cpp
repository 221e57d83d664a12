// The seek check of one preview pipeline.
#include "seek_check.h"

#include <utility>

namespace {

// A seek that decodes from too late a point shows a later frame than the one asked for: the first
// seek back starts this far before the frame, and each further one twice as far, up to the last.
constexpr GstClockTime kFirstSeekBack = 2 * GST_SECOND;
constexpr GstClockTime kLastSeekBack = 128 * GST_SECOND;
// How long a seek may go without progress (nothing leaving its demuxers, nothing reaching the
// sink) before it is taken for a miss. A slow decode keeps the demuxers handing on what the
// decoders take, however long it runs: only a pipeline that has stopped moving is a miss.
constexpr gint64 kSeekStallUs = 2 * G_USEC_PER_SEC;
// Container timestamps are rounded to their own clock (90 kHz in MPEG streams).
constexpr GstClockTime kTimeTolerance = GST_MSECOND;

// How the H.265 on `pad` frames its NAL units: 0 for start codes (byte-stream, as transport
// streams carry it), else the size of the length before each (hvc1, hev1, as the parser hands it
// to the decoder); -1 for anything but H.265.
int H265NalLengthSize(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) return -1;
    int size = -1;
    const GstStructure* structure = gst_caps_get_structure(caps, 0);
    if (gst_structure_has_name(structure, "video/x-h265")) {
        const char* format = gst_structure_get_string(structure, "stream-format");
        size = 4;
        if (format && g_str_equal(format, "byte-stream")) {
            size = 0;
        } else if (const GValue* value = gst_structure_get_value(structure, "codec_data");
                   value && G_VALUE_HOLDS(value, GST_TYPE_BUFFER)) {
            // The configuration record gives the length's size in its 22nd byte.
            GstBuffer* config = gst_value_get_buffer(value);
            guint8 byte = 0;
            if (gst_buffer_extract(config, 21, &byte, 1) == 1) size = (byte & 3) + 1;
        }
    }
    gst_caps_unref(caps);
    return size;
}

// Whether an H.265 access unit whose NAL units are framed as `lengthSize` says is an intra random
// access point: its first picture slice is IDR, CRA or BLA, which decodes without any picture
// before it. The other NAL units (parameter sets, delimiters, SEI) have types from 32 up.
bool IsH265RandomAccessPoint(GstBuffer* buffer, int lengthSize) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return false;
    int type = -1;
    gsize i = 0;
    while (type < 0 || type >= 32) {
        type = -1;
        if (lengthSize == 0) {
            while (i + 3 < map.size && (map.data[i] != 0 || map.data[i + 1] != 0 || map.data[i + 2] != 1)) ++i;
            if (i + 3 >= map.size) break;
            type = (map.data[i + 3] >> 1) & 0x3f;
            i += 3;
        } else {
            if (i + gsize(lengthSize) >= map.size) break;
            gsize length = 0;
            for (int b = 0; b < lengthSize; ++b) length = length << 8 | map.data[i + b];
            type = (map.data[i + lengthSize] >> 1) & 0x3f;
            i += lengthSize + length;
        }
    }
    gst_buffer_unmap(buffer, &map);
    return type >= 16 && type <= 23;
}

// What a probe, a signal or a main-loop callback holds: the check, kept alive as long as it is.
using CheckRef = std::shared_ptr<CSeekCheck>;

CSeekCheck& CheckOf(gpointer data) { return **static_cast<CheckRef*>(data); }

void FreeCheckRef(gpointer data) { delete static_cast<CheckRef*>(data); }

// A seek that a main-loop callback acts on, if it is still the seek in check.
struct SeekRef {
    CheckRef check;
    guint32 seqnum;
    static void Free(gpointer data) { delete static_cast<SeekRef*>(data); }
};

} // namespace

CSeekCheck::CSeekCheck(RetryRequest retry) : m_retry(std::move(retry)) {}

void CSeekCheck::WatchSink(GstPad* pad) { WatchPad(pad, &CSeekCheck::OnSinkData); }

void CSeekCheck::WatchDemuxer(GstElement* demuxer) {
    g_signal_connect_data(demuxer, "pad-added", G_CALLBACK(&CSeekCheck::OnDemuxerPad), new CheckRef(shared_from_this()),
                          [](gpointer data, GClosure*) { FreeCheckRef(data); }, GConnectFlags(0));
    GstIterator* pads = gst_element_iterate_src_pads(demuxer);
    gst_iterator_foreach(
        pads, [](const GValue* pad, gpointer self) { static_cast<CSeekCheck*>(self)->WatchPad(GST_PAD(g_value_get_object(pad)), &CSeekCheck::OnDemuxerData); },
        this);
    gst_iterator_free(pads);
}

void CSeekCheck::WatchDecoder(GstElement* decoder) {
    if (GstPad* pad = gst_element_get_static_pad(decoder, "sink")) {
        WatchPad(pad, &CSeekCheck::OnDecoderData);
        gst_object_unref(pad);
    }
}

void CSeekCheck::OnDemuxerPad(GstElement*, GstPad* pad, gpointer data) {
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) CheckOf(data).WatchPad(pad, &CSeekCheck::OnDemuxerData);
}

void CSeekCheck::WatchPad(GstPad* pad, GstPadProbeCallback callback) {
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), callback,
                      new CheckRef(shared_from_this()), &FreeCheckRef);
}

void CSeekCheck::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_origin = 0;
    m_originKnown = false;
    m_originOpen = true;
    m_streamOffset = 0;
    m_streamOffsetKnown = false;
    ForgetSeekLocked();
}

void CSeekCheck::ForgetSeekLocked() {
    m_state = State::Idle;
    m_seqnum = GST_SEQNUM_INVALID;
    m_target = GST_CLOCK_TIME_NONE;
    m_start = 0;
    m_back = 0;
    m_checked = false;
    m_decoderArmed = false;
    m_decoderFed = false;
    m_keySeen = false;
    m_keyPts = GST_CLOCK_TIME_NONE;
}

void CSeekCheck::Disarm() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_disarmed = true;
    m_state = State::Idle;
}

gint64 CSeekCheck::Origin() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_origin;
}

GstEvent* CSeekCheck::BeginSeek(GstClockTime target, GstClockTime back, bool checked) {
    const GstClockTime start = back == 0 ? target : (target > back ? target - back : 0);
    GstEvent* seek = gst_event_new_seek(1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                        GST_SEEK_TYPE_SET, gint64(start), GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    const guint32 seqnum = gst_event_get_seqnum(seek);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_originOpen = false;
        ForgetSeekLocked();
        if (m_disarmed) return seek;
        m_seqnum = seqnum;
        m_target = target;
        m_start = start;
        m_back = back;
        m_checked = checked;
        m_state = State::Waiting;
        m_lastProgress = g_get_monotonic_time();
    }
    if (checked) WatchForStall(seqnum, kSeekStallUs);
    return seek;
}

// Some demuxers neither find a frame nor say the file ended after a seek into a long run without
// key frames: a seek whose pipeline has stopped moving before it showed a frame is a miss too.
void CSeekCheck::WatchForStall(guint32 seqnum, gint64 afterUs) {
    g_timeout_add_full(G_PRIORITY_DEFAULT, guint((afterUs + 999) / 1000), &CSeekCheck::OnStallDue,
                       new SeekRef{shared_from_this(), seqnum}, &SeekRef::Free);
}

gboolean CSeekCheck::OnStallDue(gpointer data) {
    auto* due = static_cast<SeekRef*>(data);
    CSeekCheck& self = *due->check;
    std::lock_guard<std::mutex> lock(self.m_lock);
    if (self.m_seqnum != due->seqnum || (self.m_state != State::Waiting && self.m_state != State::Armed) ||
        !self.CanSeekBackLocked())
        return G_SOURCE_REMOVE;
    const gint64 still = g_get_monotonic_time() - self.m_lastProgress;
    if (still >= kSeekStallUs)
        self.MissedLocked();
    else
        self.WatchForStall(due->seqnum, kSeekStallUs - still); // it moved: looked at again once it may have stopped
    return G_SOURCE_REMOVE;
}

// Called with m_lock held, from a streaming thread or the main loop: the seek in check showed no
// frame at or before its time; the player makes it again from further back on the main loop.
void CSeekCheck::MissedLocked() {
    m_state = State::Missed;
    g_idle_add_full(G_PRIORITY_DEFAULT, &CSeekCheck::OnRetrySeek, new SeekRef{shared_from_this(), m_seqnum},
                    &SeekRef::Free);
}

bool CSeekCheck::CanSeekBackLocked() const { return m_start > 0 && m_back < kLastSeekBack; }

gboolean CSeekCheck::OnRetrySeek(gpointer data) {
    auto* retry = static_cast<SeekRef*>(data);
    retry->check->m_retry(*retry->check, retry->seqnum);
    return G_SOURCE_REMOVE;
}

bool CSeekCheck::TakeRetry(guint32 seqnum, GstClockTime* target, GstClockTime* back) {
    std::lock_guard<std::mutex> lock(m_lock);
    // A newer seek, a stop or a new file has taken over.
    if (m_disarmed || m_seqnum != seqnum || m_state != State::Missed) return false;
    *target = m_target;
    *back = m_back == 0 ? kFirstSeekBack : m_back * 2;
    return true;
}

bool CSeekCheck::TakeStreamError() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_disarmed || m_state == State::Idle) return false;
    // A decoder that found no frame between an unchecked seek and the end of the file says so;
    // the frames before are as playable as ever.
    // So does one given a key frame when the picture ends before the time sought: seeking
    // further back would not bring a frame there.
    if (!m_checked || m_state == State::Missed || m_keySeen) return true;
    if (!CanSeekBackLocked()) return false;
    MissedLocked();
    return true;
}

GstPadProbeReturn CSeekCheck::OnDemuxerData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    return CheckOf(data).DemuxerData(pad, info);
}

GstPadProbeReturn CSeekCheck::OnSinkData(GstPad*, GstPadProbeInfo* info, gpointer data) {
    return CheckOf(data).SinkData(info);
}

GstPadProbeReturn CSeekCheck::OnDecoderData(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
    return CheckOf(data).DecoderData(pad, info);
}

// What enters the video decoder after a checked seek, from the seek's segment on: whether a key
// frame came, and the first one's timestamp. A decoder given frames that depend on earlier ones
// it never had may still show them (the H.265 decoder fills what is missing with grey). The H.265
// parser leaves the first access unit after a flush unmarked, as if it were a key frame, so there
// the access unit itself tells.
GstPadProbeReturn CSeekCheck::DecoderData(GstPad* pad, GstPadProbeInfo* info) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_disarmed || m_state == State::Idle || !m_checked) return GST_PAD_PROBE_OK;
    if (!(GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER)) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT && gst_event_get_seqnum(event) == m_seqnum)
            m_decoderArmed = true;
        return GST_PAD_PROBE_OK;
    }
    if (!m_decoderArmed) return GST_PAD_PROBE_OK;
    m_decoderFed = true;
    if (m_keySeen) return GST_PAD_PROBE_OK;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    const int lengthSize = H265NalLengthSize(pad);
    const bool key = lengthSize >= 0 ? IsH265RandomAccessPoint(buffer, lengthSize)
                                     : !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    if (key) {
        m_keySeen = true;
        m_keyPts = GST_BUFFER_PTS_IS_VALID(buffer) ? GST_BUFFER_PTS(buffer) : GST_BUFFER_DTS(buffer);
    }
    return GST_PAD_PROBE_OK;
}

// Whether a frame of timestamp `pts` that reaches the sink was decoded before its decoder had a
// key frame after the seek: no key frame came yet, or the first came after it (the frame was
// decoded ahead of it, from what the decoder lacked). Unknown where no decoder was watched.
bool CSeekCheck::DecodedWithoutKeyLocked(GstClockTime pts) const {
    if (!m_decoderFed) return false;
    if (!m_keySeen) return true;
    return GST_CLOCK_TIME_IS_VALID(pts) && GST_CLOCK_TIME_IS_VALID(m_keyPts) && pts + kTimeTolerance < m_keyPts;
}

// What leaves the demuxer: the first timestamps give the origin; the segment of a seek from
// further back is made to start at the time sought.
GstPadProbeReturn CSeekCheck::DemuxerData(GstPad* pad, GstPadProbeInfo* info) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_disarmed) return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        m_lastProgress = g_get_monotonic_time();
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!m_originOpen || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        if (!event) return GST_PAD_PROBE_OK;
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        guint64 time = 0;
        // A stream may begin before the segment does (sound before the first picture); what
        // lies before stream time 0 is not presented (an edit list skipping a decoder's delay).
        if (segment->format == GST_FORMAT_TIME &&
            gst_segment_to_stream_time_full(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer), &time) > 0 &&
            (!m_originKnown || gint64(time) < m_origin)) {
            m_origin = gint64(time);
            m_originKnown = true;
        }
        gst_event_unref(event);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) return GST_PAD_PROBE_OK;
    const GstSegment* parsed = nullptr;
    gst_event_parse_segment(event, &parsed);
    if (parsed->format != GST_FORMAT_TIME) return GST_PAD_PROBE_OK;
    if (!m_streamOffsetKnown) {
        m_streamOffset = gint64(parsed->time) - gint64(parsed->start);
        m_streamOffsetKnown = true;
    }
    if (m_back == 0 || gst_event_get_seqnum(event) != m_seqnum || parsed->rate <= 0) return GST_PAD_PROBE_OK;
    // Timestamps keep their meaning from one seek to the next, but a demuxer may count stream
    // time differently after a seek to its very start: the moved segment maps them as the
    // file's first segment did.
    const gint64 start = gint64(m_target) - m_streamOffset;
    if (start <= gint64(parsed->start)) return GST_PAD_PROBE_OK;
    GstSegment segment;
    gst_segment_copy_into(parsed, &segment);
    segment.start = guint64(start);
    segment.time = m_target;
    segment.position = segment.start;
    if (segment.stop != guint64(-1) && segment.stop < segment.start) return GST_PAD_PROBE_OK;
    GstEvent* moved = gst_event_new_segment(&segment);
    gst_event_set_seqnum(moved, gst_event_get_seqnum(event));
    gst_event_unref(event);
    GST_PAD_PROBE_INFO_DATA(info) = moved;
    return GST_PAD_PROBE_OK;
}

// What reaches the video sink after a checked seek: a first frame later than the time sought, or
// the end of the file before any frame, is a miss. The frames of a miss are not shown.
GstPadProbeReturn CSeekCheck::SinkData(GstPadProbeInfo* info) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_state == State::Idle) return GST_PAD_PROBE_OK;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        if (m_state == State::Missed) return GST_PAD_PROBE_DROP;
        if (m_state != State::Armed) return GST_PAD_PROBE_OK;
        if (!m_checked) {
            m_state = State::Idle;
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const guint64 time = GST_BUFFER_PTS_IS_VALID(buffer)
                                 ? gst_segment_to_stream_time(&m_segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer))
                                 : guint64(-1);
        const bool later = time != guint64(-1) && time > m_target + kTimeTolerance;
        if ((later || DecodedWithoutKeyLocked(GST_BUFFER_PTS(buffer))) && CanSeekBackLocked()) {
            MissedLocked();
            return GST_PAD_PROBE_DROP;
        }
        m_state = State::Idle;
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT && gst_event_get_seqnum(event) == m_seqnum &&
        m_state == State::Waiting) {
        const GstSegment* segment = nullptr;
        gst_event_parse_segment(event, &segment);
        gst_segment_copy_into(segment, &m_segment);
        m_state = State::Armed;
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        if (m_state != State::Missed) {
            // The end before any frame, once the decoder had a key frame: the picture ends before
            // the time sought, and the picture shown before stays.
            if (!m_checked || !CanSeekBackLocked() || m_keySeen) {
                m_state = State::Idle;
                return GST_PAD_PROBE_OK;
            }
            MissedLocked();
        }
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}
