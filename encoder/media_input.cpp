// Opening an input file and finding its first video and audio streams.
#include "media_input.h"

#include "console.h"
#include "matroska_attachments.h"

extern "C" {
#include <libavutil/display.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zarvo {

namespace {

// The file an input context reads: opened once, checked, and the only file its demuxers get.
struct CInputFile {
    int fd = -1;
    // The name the demuxers know the input by; asked for again under this name (a picture
    // demuxer opens its file itself), they get this same file.
    std::string url;
    // Where the media ends when that is before the end of the file (a WAV's RIFF chunk); -1 when
    // the file's size is its end.
    int64_t mediaEnd = -1;
    // A Matroska file's attachments, which every read shows as padding (see PresentAsVoid).
    std::vector<CHiddenElement> hidden;
    int64_t memoryBound = 0; // resident bytes a probe may reach; 0: no bound
    bool boundReached = false;
    bool endAtBound = false; // the probe program ends at the bound, as an unreadable file does

    ~CInputFile() {
        if (fd >= 0) ::close(fd);
    }
};

// One reading position in the input file: the context's own, and one per reopening.
struct CInputReader {
    CInputFile* file = nullptr;
    int64_t pos = 0;
};

constexpr int kReadBufferSize = 32768;
// A single read is cut into pieces of this size, so the memory bound is looked at between them
// however much a demuxer asks for at once.
constexpr int kLargestRead = 1 << 20;

// The process's resident memory now. (The kernel's peak figure is no use here: it keeps that of
// the process that started the program.)
int64_t ResidentBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    unsigned long long pages = 0, resident = 0;
    if (got <= 0 || std::sscanf(text, "%llu %llu", &pages, &resident) != 2) return 0;
    return static_cast<int64_t>(resident) * ::sysconf(_SC_PAGESIZE);
}

int64_t InputEnd(const CInputFile& file) {
    if (file.mediaEnd >= 0) return file.mediaEnd;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return AVERROR(errno);
    return st.st_size;
}

std::string BoundText() {
    return "reading it would take more than " + std::to_string(kProbeMemoryBound >> 20) + " MiB of memory";
}

int ReadInput(void* opaque, uint8_t* buf, int size) {
    auto* reader = static_cast<CInputReader*>(opaque);
    CInputFile& file = *reader->file;
    if (file.memoryBound > 0 && (file.boundReached || ResidentBytes() + size > file.memoryBound)) {
        // A read refused here counts as the end of the file, and at the end the libraries hand
        // on all a parser has kept (hundreds of megabytes) as one packet and decode it: the copy
        // and the decoding would double the memory and take seconds. The probe program ends at once.
        if (file.endAtBound) {
            PrintLine(DefuseText(file.url + ": " + BoundText()));
            std::_Exit(1);
        }
        file.boundReached = true;
        return AVERROR_EXIT;
    }
    int64_t want = std::min(size, kLargestRead);
    if (file.mediaEnd >= 0) want = std::min(want, file.mediaEnd - reader->pos);
    if (want <= 0) return AVERROR_EOF;
    ssize_t got = 0;
    do
        got = ::pread(file.fd, buf, static_cast<size_t>(want), reader->pos);
    while (got < 0 && errno == EINTR);
    if (got < 0) return AVERROR(errno);
    if (got == 0) return AVERROR_EOF;
    PresentAsVoid(file.hidden, reader->pos, buf, got);
    reader->pos += got;
    return static_cast<int>(got);
}

int64_t SeekInput(void* opaque, int64_t offset, int whence) {
    auto* reader = static_cast<CInputReader*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return InputEnd(*reader->file);
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        target += reader->pos;
    } else if (whence == SEEK_END) {
        const int64_t end = InputEnd(*reader->file);
        if (end < 0) return end;
        target += end;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (target < 0) return AVERROR(EINVAL);
    reader->pos = target;
    return target;
}

AVIOContext* NewReader(CInputFile* file) {
    auto* reader = new CInputReader{file, 0};
    AVIOContext* pb = NewIoContext(kReadBufferSize, reader, ReadInput, nullptr, SeekInput);
    if (!pb) delete reader;
    return pb;
}

void FreeReader(AVIOContext* pb) {
    if (!pb) return;
    delete static_cast<CInputReader*>(pb->opaque);
    av_freep(&pb->buffer);
    avio_context_free(&pb);
}

// Every file or address a demuxer opens goes through here: playlists (HLS, DASH) and lists of
// files name others, a picture demuxer opens its file by name. Only the input itself is given.
int OpenOnlyTheInput(AVFormatContext* ctx, AVIOContext** pb, const char* url, int flags, AVDictionary**) {
    auto* file = static_cast<CInputFile*>(ctx->opaque);
    if (!file || (flags & AVIO_FLAG_WRITE) || !url || file->url != url) return AVERROR(EPERM);
    *pb = NewReader(file);
    return *pb ? 0 : AVERROR(ENOMEM);
}

int CloseReader(AVFormatContext*, AVIOContext* pb) {
    FreeReader(pb);
    return 0;
}

// Asked by the libraries between their steps: a probe that has reached its memory bound stops.
int StopAtBound(void* opaque) {
    return static_cast<const CInputFile*>(opaque)->boundReached;
}

uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Where a WAV file's RIFF chunk ends, when the file goes on beyond it; -1 otherwise. What follows
// the RIFF chunk (a preallocated recording's zeros) is no part of the file's sound, and the WAV
// demuxer, looking for tags after the sound, would walk it eight bytes at a time. Taken only when
// the header is consistent: the data chunk has a stated size and ends within the RIFF chunk
// (a recorder that never finished its header leaves sizes of 0 or -1, and the sound then runs to
// the end of the file).
int64_t RiffEnd(int fd, int64_t fileSize) {
    unsigned char head[12];
    if (::pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) || std::memcmp(head, "RIFF", 4) ||
        std::memcmp(head + 8, "WAVE", 4))
        return -1;
    const int64_t riffEnd = 8 + int64_t{Le32(head + 4)};
    if (Le32(head + 4) == 0xFFFFFFFFu || riffEnd >= fileSize) return -1;
    int64_t at = 12;
    for (int chunks = 0; chunks < 64 && at + 8 <= riffEnd; ++chunks) {
        unsigned char chunk[8];
        if (::pread(fd, chunk, sizeof chunk, at) != static_cast<ssize_t>(sizeof chunk)) return -1;
        const uint32_t size = Le32(chunk + 4);
        if (!std::memcmp(chunk, "data", 4)) {
            const bool stated = size != 0 && size != 0xFFFFFFFFu;
            return stated && at + 8 + size <= riffEnd ? riffEnd : -1;
        }
        at += 8 + int64_t{size} + (size & 1);
    }
    return -1;
}

// Opens the file without waiting on it: a FIFO or a device could keep an open or a read blocked
// for ever. Only a regular file is kept.
bool OpenRegularFile(const std::string& path, CInputFile& file, std::string& error) {
    struct stat st {};
    file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
        // A socket cannot be opened at all; what the name is tells more than the error.
        const int openError = errno;
        if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) {
            error = ErrorText(AVERROR(openError));
            return false;
        }
    } else if (::fstat(file.fd, &st) != 0) {
        error = ErrorText(AVERROR(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode)                         ? "it is a folder, not a media file"
                : S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ? "it is a pipe, not a media file: only files can be read"
                                                               : "it is a device, not a media file: only files can be read";
        return false;
    }
    ::fcntl(file.fd, F_SETFL, ::fcntl(file.fd, F_GETFL) & ~O_NONBLOCK);
    file.mediaEnd = RiffEnd(file.fd, st.st_size);
    // Neither a probe nor a conversion uses what is attached to a Matroska file (the output
    // profiles drop attachments), and its demuxer would read every attachment into memory twice:
    // hundreds of megabytes of fonts in a subtitled release.
    file.hidden = FindMatroskaAttachments(file.fd, st.st_size);
    return true;
}

// Whether the analysis found anything to show of a stream: a picture size or a sound's rate.
bool HasReadableStream(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters* par = fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && par->width > 0 && par->height > 0) return true;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
            return true;
    }
    return false;
}

} // namespace

void CInputFormatDeleter::operator()(AVFormatContext* ctx) const {
    if (!ctx) return;
    auto* file = static_cast<CInputFile*>(ctx->opaque);
    AVIOContext* pb = (ctx->flags & AVFMT_FLAG_CUSTOM_IO) ? ctx->pb : nullptr;
    avformat_close_input(&ctx);
    FreeReader(pb);
    delete file;
}

InputFormatPtr OpenMediaInput(const std::string& path, EInputUse use, std::string& error) {
    auto file = std::make_unique<CInputFile>();
    if (!OpenRegularFile(path, *file, error)) return nullptr;
    // The name only tells the demuxers the file's extension; it is never opened as an address.
    file->url = path;
    if (use != EInputUse::Conversion) file->memoryBound = kProbeMemoryBound;
    file->endAtBound = use == EInputUse::ProbeProgram;

    AVFormatContext* raw = avformat_alloc_context();
    AVIOContext* pb = raw ? NewReader(file.get()) : nullptr;
    if (!pb) {
        avformat_free_context(raw);
        error = ErrorText(AVERROR(ENOMEM));
        return nullptr;
    }
    raw->pb = pb;
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    raw->opaque = file.get();
    raw->io_open = OpenOnlyTheInput;
    raw->io_close2 = CloseReader;
    raw->interrupt_callback = {StopAtBound, file.get()};
    // Demuxers that open files of their own in nested contexts (a list of files) inherit this
    // list of protocols, which allows none.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    // A name like "pic%d.jpg" names that one picture, not a numbered sequence.
    av_dict_set(&options, "pattern_type", "none", 0);
    int ret = avformat_open_input(&raw, path.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {
        // avformat_open_input has freed the context but not the reader it was given.
        FreeReader(pb);
        error = file->boundReached ? BoundText() : ErrorText(ret);
        return nullptr;
    }
    CInputFile* const opened = file.release(); // the context owns it from here
    InputFormatPtr fmt(raw);
    ret = avformat_find_stream_info(fmt.get(), nullptr);
    // Reads stopped by the bound count as the end of the file, so the analysis may seem to succeed.
    if (opened->boundReached) {
        error = BoundText();
        return nullptr;
    }
    if (ret < 0) {
        error = "could not read the streams: " + ErrorText(ret);
        return nullptr;
    }
    if (!HasReadableStream(fmt.get())) {
        error = "no picture or sound could be read from it";
        return nullptr;
    }
    // The probe's bound is for the analysis of an unknown file; what follows reads freely.
    opened->memoryBound = 0;
    return fmt;
}

int FirstVideoStream(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

int FirstAudioStream(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
    return -1;
}

PictureTurn StreamOrientation(const AVStream* st) {
    PictureTurn turn;
    double clockwise = 0;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data && size >= 9 * sizeof(int32_t)) {
        // A stored point (p, q), y downwards, is shown at (a p + c q, b p + d q). A matrix that
        // mirrors (its determinant below 0) is a mirror left to right followed by a turn; undoing the
        // mirror leaves the turn, whose angle the first column gives.
        int32_t m[9];
        std::memcpy(m, data, sizeof m);
        double a = m[0], b = m[1];
        const double c = m[3], d = m[4];
        turn.mirrored = a * d - b * c < 0;
        if (turn.mirrored) a = -a, b = -b;
        // Each axis's own scale is taken out; a degenerate matrix is taken as no turn at all.
        const double scaleP = std::hypot(a, c), scaleQ = std::hypot(b, d);
        if (scaleP > 0 && scaleQ > 0) clockwise = std::atan2(b / scaleQ, a / scaleP) * 180 / M_PI;
    } else if (const AVDictionaryEntry* tag = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        char* end = nullptr;
        double angle = std::strtod(tag->value, &end);
        if (end != tag->value && std::isfinite(angle)) clockwise = angle;
    }
    long quarters = std::lround(std::fmod(clockwise, 360.0) / 90.0);
    turn.rotation = static_cast<int>(((quarters % 4) + 4) % 4) * 90;
    return turn;
}

ShownPicture ShownPictureOf(const AVStream* st, int width, int height, AVRational codedAspect) {
    ShownPicture shown;
    const PictureTurn turn = StreamOrientation(st);
    shown.rotation = turn.rotation;
    shown.mirrored = turn.mirrored;
    shown.width = width;
    shown.height = height;
    shown.pixelAspect = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : codedAspect;
    if (shown.rotation % 180 == 90) {
        std::swap(shown.width, shown.height);
        std::swap(shown.pixelAspect.num, shown.pixelAspect.den);
    }
    return shown;
}

AVRational StreamFrameRate(AVFormatContext* fmt, AVStream* st) {
    AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
    double r = av_q2d(rate);
    if (rate.num > 0 && rate.den > 0 && r >= 1 && r <= 240) return rate;
    rate = st->avg_frame_rate;
    r = rate.den ? av_q2d(rate) : 0;
    if (rate.num > 0 && r >= 1 && r <= 240) return rate;
    return {0, 1};
}

} // namespace zarvo
