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

} // namespace

TEST(SeekCheckTest, ASlowDecodeTakesOneSeekAndShowsTheFrameAskedFor) {
    // Key frames ten seconds apart: a seek to 9 s decodes 225 frames from the key frame at 0, each
    // held up 15 ms on its way to the decoder, so no frame reaches the sink for over three seconds
    // while the decoder keeps taking what the demuxer hands on.
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    TempDir dir;
    ClipOptions options;
    options.width = 96;
    options.height = 64;
    options.seconds = 12;
    options.clock = true;
    options.audio = false;
    options.keyFrameInterval = 250;
    const std::string clip = ToUtf8(dir / "sparse keys.mp4");
    std::string error;
    ASSERT_TRUE(MakeTestClip(clip, options, &error)) << error;
    const MediaFacts facts = InspectMedia(clip);
    ASSERT_TRUE(facts.ok) << facts.error;

    GError* raw = nullptr;
    std::unique_ptr<GstElement, PipelineDeleter> pipeline(gst_parse_launch(
        "filesrc name=src ! qtdemux name=demux demux. ! queue ! identity sleep-time=15000 ! avdec_h264 ! "
        "videoconvert ! video/x-raw,format=GRAY8 ! fakesink name=sink sync=false",
        &raw));
    ASSERT_TRUE(pipeline) << (raw ? raw->message : "");
    GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline.get()), "src");
    g_object_set(source, "location", clip.c_str(), nullptr);
    gst_object_unref(source);

    int retries = 0;
    auto check = std::make_shared<CSeekCheck>([&](CSeekCheck& asking, guint32 seqnum) {
        ++retries;
        // As the player does: seek again from further back.
        GstClockTime target = 0, back = 0;
        if (asking.TakeRetry(seqnum, &target, &back)) gst_element_send_event(pipeline.get(), asking.BeginSeek(target, back, true));
    });
    GstElement* demuxer = gst_bin_get_by_name(GST_BIN(pipeline.get()), "demux");
    check->WatchDemuxer(demuxer);
    gst_object_unref(demuxer);
    SinkPicture picture;
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink");
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    check->WatchSink(pad);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &SinkPicture::OnBuffer, &picture, nullptr);
    gst_object_unref(pad);
    gst_object_unref(sink);

    gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    ASSERT_TRUE(PumpUntil([&] { return picture.Frame() >= 0; }, 60000));

    picture.Forget();
    const GstClockTime target = GstClockTime(check->Origin()) + 9 * GST_SECOND;
    gst_element_send_event(pipeline.get(), check->BeginSeek(target, 0, true));
    ASSERT_TRUE(PumpUntil([&] { return picture.Frame() >= 0; }, 120000));
    EXPECT_EQ(picture.Frame(), FrameShownAt(facts, 25, 9));
    EXPECT_EQ(retries, 0) << "a slow decode was taken for a miss";
    gst_element_set_state(pipeline.get(), GST_STATE_NULL); // before the picture its probe writes goes
}
