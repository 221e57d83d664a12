// The seek check on a pipeline of its own whose decoding is slow, as on a busy machine.
#include "seek_check.h"

#include "codepage.h"
#include "gui_pump.h"
#include "test_media.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

struct PipelineDeleter {
    void operator()(GstElement* pipeline) const {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
};

// The picture the sink was last given (the clock's frame number), past the check's own probe.
struct SinkPicture {
    std::mutex lock;
    int frame = -1;
    int width = 0, height = 0;

    int Frame() {
        std::lock_guard<std::mutex> guard(lock);
        return frame;
    }
    void Forget() {
        std::lock_guard<std::mutex> guard(lock);
        frame = -1;
    }
    static GstPadProbeReturn OnBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        auto* self = static_cast<SinkPicture*>(data);
        std::lock_guard<std::mutex> guard(self->lock);
        if (self->width == 0) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            const GstStructure* structure = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(structure, "width", &self->width);
            gst_structure_get_int(structure, "height", &self->height);
            gst_caps_unref(caps);
        }
        GstMapInfo map;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return GST_PAD_PROBE_OK;
        // Rows of a grey picture are padded to four bytes.
        const int stride = (self->width + 3) & ~3;
        std::vector<uint8_t> luma;
        for (int y = 0; y < self->height; ++y)
            luma.insert(luma.end(), map.data + y * stride, map.data + y * stride + self->width);
        gst_buffer_unmap(buffer, &map);
        self->frame = ClockFrameNumber(ReadClock(luma, self->width, self->height), 25);
        return GST_PAD_PROBE_OK;
    }
};

// Twelve seconds of a clock clip with key frames ten seconds apart: a seek to 9 s decodes 225 frames
// from the key frame at 0.
std::string MakeSparseKeyClip(const TempDir& dir, MediaFacts* facts) {
    ClipOptions options;
    options.width = 96;
    options.height = 64;
    options.seconds = 12;
    options.clock = true;
    options.audio = false;
    options.keyFrameInterval = 250;
    const std::string clip = ToUtf8(dir / "sparse keys.mp4");
    std::string error;
    EXPECT_TRUE(MakeTestClip(clip, options, &error)) << error;
    *facts = InspectMedia(clip);
    EXPECT_TRUE(facts->ok) << facts->error;
    return clip;
}

// A pipeline as the player's, its seek check asking, as the player does, for each miss to be sought
// again from further back; every buffer waits `delay` between the demuxer and the decoder.
class CheckedPipeline {
public:
    explicit CheckedPipeline(const std::string& clip) {
        GError* raw = nullptr;
        m_pipeline.reset(gst_parse_launch("filesrc name=src ! qtdemux name=demux demux. ! "
                                          "queue max-size-buffers=1 max-size-bytes=0 max-size-time=0 ! "
                                          "identity name=delay ! avdec_h264 ! videoconvert ! "
                                          "video/x-raw,format=GRAY8 ! fakesink name=sink sync=false",
                                          &raw));
        EXPECT_TRUE(m_pipeline) << (raw ? raw->message : "");
        if (raw) g_error_free(raw);
        if (!m_pipeline) return;
        g_object_set(Named("src"), "location", clip.c_str(), nullptr);
        m_check = std::make_shared<CSeekCheck>([this](CSeekCheck& asking, guint32 seqnum) {
            ++m_retries;
            GstClockTime target = 0, back = 0;
            if (asking.TakeRetry(seqnum, &target, &back))
                gst_element_send_event(m_pipeline.get(), asking.BeginSeek(target, back, true));
        });
        m_check->WatchDemuxer(Named("demux"));
        GstPad* pad = gst_element_get_static_pad(Named("sink"), "sink");
        m_check->WatchSink(pad);
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &SinkPicture::OnBuffer, &m_picture, nullptr);
        gst_object_unref(pad);
    }
    ~CheckedPipeline() {
        if (m_pipeline) gst_element_set_state(m_pipeline.get(), GST_STATE_NULL); // before the picture goes
    }

    // Paused on its first picture.
    bool Preroll() {
        gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
        return PumpUntil([&] { return m_picture.Frame() >= 0; }, 60000);
    }
    void Delay(int microseconds) { g_object_set(Named("delay"), "sleep-time", guint(microseconds), nullptr); }
    void SeekToSecond(int second) {
        m_picture.Forget();
        const GstClockTime target = GstClockTime(m_check->Origin()) + GstClockTime(second) * GST_SECOND;
        gst_element_send_event(m_pipeline.get(), m_check->BeginSeek(target, 0, true));
    }
    bool Shown() { return PumpUntil([&] { return m_picture.Frame() >= 0; }, 120000); }
    int Frame() { return m_picture.Frame(); }
    int Retries() const { return m_retries; }
    CSeekCheck& Check() { return *m_check; }
    // The buffers the demuxer has handed on.
    int Handed() {
        std::lock_guard<std::mutex> guard(m_picture.lock);
        return m_handed;
    }
    void CountHanded() {
        GstPad* pad = gst_element_get_static_pad(Named("delay"), "sink");
        gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                auto* self = static_cast<CheckedPipeline*>(data);
                std::lock_guard<std::mutex> guard(self->m_picture.lock);
                ++self->m_handed;
                return GST_PAD_PROBE_OK;
            },
            this, nullptr);
        gst_object_unref(pad);
    }

private:
    GstElement* Named(const char* name) {
        GstElement* element = gst_bin_get_by_name(GST_BIN(m_pipeline.get()), name);
        gst_object_unref(element); // the pipeline keeps it
        return element;
    }

    std::unique_ptr<GstElement, PipelineDeleter> m_pipeline;
    std::shared_ptr<CSeekCheck> m_check;
    SinkPicture m_picture;
    int m_retries = 0;
    int m_handed = 0;
};

} // namespace

// A clip with key frames far apart, made for each test.
class SeekCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
        clip = MakeSparseKeyClip(dir, &facts);
        ASSERT_TRUE(facts.ok);
    }

    TempDir dir;
    MediaFacts facts;
    std::string clip;
};

TEST_F(SeekCheckTest, ASlowDecodeTakesOneSeekAndShowsTheFrameAskedFor) {
    // Each frame held up 15 ms on its way to the decoder: no frame reaches the sink for over three
    // seconds while the decoder keeps taking what the demuxer hands on.
    CheckedPipeline pipeline(clip);
    ASSERT_TRUE(pipeline.Preroll());
    pipeline.Delay(15000);
    pipeline.SeekToSecond(9);
    ASSERT_TRUE(pipeline.Shown());
    EXPECT_EQ(pipeline.Frame(), FrameShownAt(facts, 25, 9));
    EXPECT_EQ(pipeline.Retries(), 0) << "a slow decode was taken for a miss";
}

TEST_F(SeekCheckTest, APipelineGivenUpLeavesTheNextOneAlone) {
    // A pipeline whose seek stalls (the demuxer hands on a frame every three seconds) is given up
    // as the player gives one up; another opens beside it and seeks while the first runs on.
    CheckedPipeline stalled(clip);
    ASSERT_TRUE(stalled.Preroll());
    stalled.CountHanded();
    stalled.Delay(3000000);
    stalled.SeekToSecond(9);
    stalled.Check().Disarm();
    const int handedAtSeek = stalled.Handed();

    CheckedPipeline next(clip);
    ASSERT_TRUE(next.Preroll());
    next.SeekToSecond(9);
    ASSERT_TRUE(next.Shown());
    EXPECT_EQ(next.Frame(), FrameShownAt(facts, 25, 9));
    EXPECT_EQ(next.Retries(), 0);
    // Gaps of three seconds between what the first pipeline's demuxer hands on: stalls, which a
    // pipeline given up neither acts on nor asks the player to seek again for (a retry would be
    // asked for on the main loop, pumped meanwhile).
    ASSERT_TRUE(PumpUntil([&] { return stalled.Handed() >= handedAtSeek + 3; }, 60000));
    EXPECT_EQ(stalled.Retries(), 0);
}
