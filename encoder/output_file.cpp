// The output file: opened without truncation, written through our own AVIOContext.
#include "output_file.h"

#include "av_handles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zarvo {

namespace {

constexpr int kWriteBufferSize = 65536;

// The descriptor and the offset the next write goes to; writes use pwrite at this offset, so the
// descriptor's own position is never used.
struct COutputWriter {
    int fd = -1;
    int64_t pos = 0;
};

// Writes all `size` bytes or fails: retries on EINTR, treats a write of zero bytes as EIO, and
// advances `pos` by each part written.
int WriteOutput(void* opaque, uint8_t* buf, int size) {
    auto* writer = static_cast<COutputWriter*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(writer->fd, buf + done, static_cast<size_t>(size - done), writer->pos);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR(EIO);
        done += static_cast<int>(n);
        writer->pos += n;
    }
    return done;
}

// Seeking only moves `pos`. For example, `pos` 100 with SEEK_CUR and offset -40 gives 60;
// AVSEEK_SIZE returns the file's size from fstat without moving.
int64_t SeekOutput(void* opaque, int64_t offset, int whence) {
    auto* writer = static_cast<COutputWriter*>(opaque);
    // AVSEEK_FORCE is cleared so the comparisons below see the plain whence.
    whence &= ~AVSEEK_FORCE;
    struct stat st {};
    if (whence == AVSEEK_SIZE || whence == SEEK_END) {
        if (::fstat(writer->fd, &st) != 0) return AVERROR(errno);
        if (whence == AVSEEK_SIZE) return st.st_size;
        offset += st.st_size;
    } else if (whence == SEEK_CUR) {
        offset += writer->pos;
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    writer->pos = offset;
    return offset;
}

// Opens the file at `path` for writing, creating it when there is none; never truncates it. A
// FIFO is opened without waiting for a reader (and then refused).
int OpenWithoutTruncating(const std::string& path, bool& created) {
    // O_NONBLOCK makes opening a FIFO with no reader fail with ENXIO instead of waiting.
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    // Between the two opens the name may come and go: a few turns settle it.
    for (int turn = 0; turn < 3; ++turn) {
        // O_EXCL succeeds only for a new file, which is what sets `created`.
        int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST) return -1;
        // The name exists, so it is opened without O_CREAT; ENOENT means it vanished in between,
        // and the loop tries again.
        fd = ::open(path.c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT) return fd;
    }
    return -1;
}

} // namespace

AVIOContext* OpenOutput(const std::string& path, bool& created, std::string& error) {
    created = false;
    const int fd = OpenWithoutTruncating(path, created);
    if (fd < 0) {
        // A FIFO without a reader.
        const int e = errno;
        error = e == ENXIO ? "it is not a regular file (a pipe): nothing was written to it" : ErrorText(AVERROR(e));
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = ErrorText(AVERROR(errno));
        ::close(fd);
        return nullptr;
    }
    // An existing file is used only when it is regular and empty.
    if (!S_ISREG(st.st_mode) || st.st_size != 0) {
        error = !S_ISREG(st.st_mode) ? "it is not a regular file (a pipe or a device): nothing was written to it"
                                     : "the file there is not empty: it was left as it is";
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto* writer = new COutputWriter{fd, 0};
    AVIOContext* pb = NewIoContext(kWriteBufferSize, writer, nullptr, WriteOutput, SeekOutput);
    if (!pb) {
        delete writer;
        ::close(fd);
        // A file this run made is unlinked again when no context could be set up.
        if (created) ::unlink(path.c_str());
        error = ErrorText(AVERROR(ENOMEM));
        return nullptr;
    }
    return pb;
}

int OutputFileDescriptor(const AVIOContext* pb) {
    return static_cast<const COutputWriter*>(pb->opaque)->fd;
}

// Flushed before closing so buffered bytes reach the descriptor; a write error from the context
// wins over a close error. A null context returns 0.
int CloseOutput(AVIOContext** pb) {
    if (!pb || !*pb) return 0;
    avio_flush(*pb);
    int ret = (*pb)->error;
    auto* writer = static_cast<COutputWriter*>((*pb)->opaque);
    if (::close(writer->fd) != 0 && ret >= 0) ret = AVERROR(errno);
    delete writer;
    // avio_context_free leaves the buffer to the caller.
    av_freep(&(*pb)->buffer);
    avio_context_free(pb);
    return ret < 0 ? ret : 0;
}

void COutputFormatDeleter::operator()(AVFormatContext* ctx) const {
    // Only a muxer without AVFMT_NOFILE has a context opened by OpenOutput to close.
    if (ctx && ctx->pb && !(ctx->oformat->flags & AVFMT_NOFILE)) CloseOutput(&ctx->pb);
    avformat_free_context(ctx);
}

} // namespace zarvo
