// Conversion mode: one input file to one output file, with the options of the command line.
#pragma once

#include "av_handles.h"
#include "encode_worker.h"
#include "options.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace zarvo {

// The filter chain text for a video stream; exposed so the tests can read what a set of options
// builds. Every number in it comes from parsed options or the libraries, never from raw text.
struct CVideoChain {
    double trimStart = 0; // seconds; 0 = no cut at the front
    double trimEnd = -1;  // seconds; -1 = to the end
    AVRational frameRate{25, 1};
    // How the decoded picture is shown upright: mirrored left to right first, then turned clockwise
    // by 0, 90, 180 or 270 degrees.
    int rotation = 0;
    bool mirrored = false;
    int cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    int scaledWidth = 0, scaledHeight = 0;
    const char* pixelFormat = "yuv420p";
    int padLeft = 0, padTop = 0, outWidth = 0, outHeight = 0;
    AVRational sampleAspect{1, 1};
};
std::string BuildVideoChain(const CVideoChain& chain);

class CTranscoder {
  public:
    explicit CTranscoder(const CEncodeOptions& options);
    ~CTranscoder();
    CTranscoder(const CTranscoder&) = delete;
    CTranscoder& operator=(const CTranscoder&) = delete;

    // Runs the conversion and returns the process exit status.
    int Run();

  private:
    struct CStream {
        bool active = false;
        AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
        AVStream* in = nullptr;
        AVStream* out = nullptr;
        CodecContextPtr decoder;
        CodecContextPtr encoder;
        FilterGraphPtr graph;
        AVFilterContext* source = nullptr;
        AVFilterContext* sink = nullptr;
        bool ended = false; // the filter chain has delivered its last frame

        // What the chain's source was built for, to notice a change within the stream.
        int srcWidth = 0, srcHeight = 0, srcFormat = -1, srcRate = 0;
        AVChannelLayout srcLayout{};

        int64_t offset = 0;               // the input's start, in the input stream's time base
        int64_t lastPts = AV_NOPTS_VALUE; // last decoded pts from the input's start, in the chain's time base
        int64_t lastDuration = 0;
        int64_t chainEnd = AV_NOPTS_VALUE; // end of the last frame given to the chain, in its time base
        int64_t nextAudioPts = AV_NOPTS_VALUE;
        int64_t framesEncoded = 0;
        std::atomic<int64_t> bytesWritten{0};
        int64_t packetsWritten = 0;          // on the stream's worker until it has finished
        int64_t lastMuxDts = AV_NOPTS_VALUE; // in the output stream's time base
        int timestampsRepaired = 0;
        int decodeErrors = 0;
        std::atomic<bool> bufferFailed{false}; // the decoder could not get a frame buffer (on its threads)
        CVideoChain chain; // the video chain's fixed part

        // A cut's first picture is the one being shown at its start: the latest frame at or before
        // it, which only the next frame's time tells. Until then that frame waits here; once it is
        // known, every frame moves by `cutShift` so that it lies at the start exactly.
        FramePtr held = MakeFrame();
        bool cutPlaced = false;
        int64_t cutShift = 0; // in the input stream's time base
        bool cutFromHeld = false; // the cut starts with a frame held from before its start

        // Encodes on a thread of its own once the header is written; declared last so that it
        // ends before the encoder it uses goes away.
        PacketPtr packet = MakePacket();
        std::unique_ptr<CEncodeWorker> worker;
    };

    // Print the reason (once) and return false; a failure for want of memory (code
    // AVERROR(ENOMEM)) makes the run end with kEncoderExitOutOfMemory.
    bool Fail(const std::string& message, int code = 0);
    bool Fail(const CEncodeFailure& failure);
    bool FailOutOfMemory();
    bool OpenInput();
    bool CheckOutputPath();
    bool PlanOutput();
    bool SetupVideo();
    bool SetupAudio();
    bool OpenDecoder(CStream& s);
    bool AddOutputStream(CStream& s);
    bool OpenOutputFile();
    bool Transcode();
    void SeekToStart();
    enum class Landing { AtOrBefore, After, Unknown };
    Landing CheckLanding(const CStream& guide, int64_t start);
    int ReadPacket(AVPacket* packet);
    bool DecodePacket(CStream& s, const AVPacket* packet);
    bool CheckDecoderMemory(CStream& s, int ret);
    bool FilterFrame(CStream& s, AVFrame* frame);
    bool PlaceCut(CStream& s, AVFrame* frame, int64_t pts);
    bool TakesCutsFirstSlot(const CStream& s, int64_t pts) const;
    bool ChainFrame(CStream& s, AVFrame* frame, int64_t pts);
    int64_t VideoFrameDuration(const CStream& s, const AVFrame* frame) const;
    bool BuildVideoGraph(CStream& s, const AVFrame* frame);
    bool BuildAudioGraph(CStream& s, const AVFrame* frame);
    bool BuildGraph(CStream& s, const char* sourceName, const std::string& sourceArgs, const char* sinkName,
                    const std::string& chain);
    bool CloseGraph(CStream& s);
    bool PullFrames(CStream& s);
    bool EncodeFrame(CStream& s, AVFrame* frame);
    bool WriteEncoded(CStream& s, AVFrame* frame, CEncodeFailure& failure); // on the stream's worker
    void RepairTimestamps(CStream& s, AVPacket* pkt);
    void StopWorkers();
    bool Finish();
    void ReportProgress(bool final);
    void RemovePartialOutput();

    CEncodeOptions m_options;
    InputFormatPtr m_input;
    OutputFormatPtr m_output;
    const AVOutputFormat* m_muxer = nullptr;
    CStream m_video;
    CStream m_audio;
    bool m_outputOpen = false; // the output file is open, and armed for removal
    bool m_failed = false;
    bool m_outOfMemory = false; // the failure was for want of memory
    double m_outSeconds = 0; // how far the output has come
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastReport;
    std::mutex m_muxLock;              // the output is written by both streams' workers
    PacketPtr m_packet = MakePacket(); // read from the input
    std::deque<PacketPtr> m_checked;   // read while checking where a seek landed, to be converted first
    FramePtr m_frame = MakeFrame();
    FramePtr m_filtered = MakeFrame();
};

} // namespace zarvo
