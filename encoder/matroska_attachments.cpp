// Finding a Matroska file's Attachments elements and presenting them as padding.
#include "matroska_attachments.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace zarvo {

namespace {

constexpr uint32_t kEbmlHeaderId = 0x1A45DFA3;
constexpr uint32_t kSegmentId = 0x18538067;
constexpr uint32_t kSeekHeadId = 0x114D9B74;
constexpr uint32_t kSeekId = 0x4DBB;
constexpr uint32_t kSeekIdId = 0x53AB;
constexpr uint32_t kSeekPositionId = 0x53AC;
constexpr uint32_t kAttachmentsId = 0x1941A469;
constexpr uint32_t kClusterId = 0x1F43B675;
constexpr unsigned char kVoidId = 0xEC;
// The Void that stands for a hidden element: its one-byte ID and a size written in eight bytes,
// whatever the element's own header was, so any element of at least this length can be one.
constexpr int kVoidHeaderBytes = 9;
constexpr uint64_t kUnknownSize = ~uint64_t{0};
// How far the walk goes: the top-level elements before the first Cluster are a handful (SeekHead,
// Info, Tracks, Chapters, Tags, Attachments, Cues, Void), and a file has one SeekHead or two.
constexpr int kMostTopLevelElements = 256;
constexpr int kMostSeekHeads = 4;
constexpr int64_t kLargestSeekHead = 1 << 20;

struct CElement {
    uint32_t id = 0;
    int64_t start = 0;
    int64_t data = 0;             // where its content starts
    uint64_t size = kUnknownSize; // its content's length, kUnknownSize when not stated
    int64_t End() const { return size == kUnknownSize ? -1 : data + static_cast<int64_t>(size); }
};

// The length of the EBML number that begins with `first`: 1 to `most`, 0 when longer.
int NumberLength(unsigned char first, int most) {
    for (int length = 1; length <= most; ++length)
        if (first & (0x80 >> (length - 1))) return length;
    return 0;
}

// An element's header (its ID and size) from the `avail` bytes at p; false when they do not hold one.
bool ParseHeader(const unsigned char* p, int64_t avail, uint32_t* id, int* headerLength, uint64_t* size) {
    if (avail < 2) return false;
    const int idLength = NumberLength(p[0], 4);
    if (idLength == 0 || idLength >= avail) return false;
    const int sizeLength = NumberLength(p[idLength], 8);
    if (sizeLength == 0 || idLength + sizeLength > avail) return false;
    *id = 0;
    for (int i = 0; i < idLength; ++i)
        *id = (*id << 8) | p[i];
    const unsigned char firstBits = 0xFF >> sizeLength;
    uint64_t value = p[idLength] & firstBits;
    bool allOnes = value == firstBits;
    for (int i = 1; i < sizeLength; ++i) {
        value = (value << 8) | p[idLength + i];
        allOnes = allOnes && p[idLength + i] == 0xFF;
    }
    *headerLength = idLength + sizeLength;
    // All ones: the size is not stated (a live recording's Segment or Cluster).
    *size = allOnes ? kUnknownSize : value;
    return true;
}

bool ReadAt(int fd, int64_t pos, unsigned char* buf, int64_t size) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, buf, static_cast<size_t>(size), pos);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buf += got;
        pos += got;
        size -= got;
    }
    return true;
}

// The element whose header stands at pos; none when there is no well-formed header there, or
// when its stated size goes beyond what any file could hold.
std::optional<CElement> ElementAt(int fd, int64_t fileSize, int64_t pos) {
    unsigned char head[12];
    if (pos < 0 || pos >= fileSize) return std::nullopt;
    const int64_t avail = std::min<int64_t>(sizeof head, fileSize - pos);
    if (!ReadAt(fd, pos, head, avail)) return std::nullopt;
    CElement element;
    int headerLength = 0;
    if (!ParseHeader(head, avail, &element.id, &headerLength, &element.size)) return std::nullopt;
    if (element.size != kUnknownSize && element.size >= (uint64_t{1} << 55)) return std::nullopt;
    element.start = pos;
    element.data = pos + headerLength;
    return element;
}

// The unsigned number an element of `size` bytes at p holds (a SeekID's bytes, a SeekPosition).
uint64_t BigEndian(const unsigned char* p, uint64_t size) {
    uint64_t value = 0;
    for (uint64_t i = 0; i < size; ++i)
        value = (value << 8) | p[i];
    return value;
}

// The (ID, position in the Segment) pairs of the SeekHead at pos; empty when there is none there.
std::vector<std::pair<uint32_t, uint64_t>> SeekEntries(int fd, int64_t fileSize, int64_t pos) {
    std::vector<std::pair<uint32_t, uint64_t>> entries;
    const std::optional<CElement> head = ElementAt(fd, fileSize, pos);
    if (!head || head->id != kSeekHeadId || head->size == kUnknownSize ||
        head->size > static_cast<uint64_t>(kLargestSeekHead) || head->End() > fileSize)
        return entries;
    std::vector<unsigned char> content(head->size);
    if (!ReadAt(fd, head->data, content.data(), static_cast<int64_t>(content.size()))) return entries;
    const unsigned char* const end = content.data() + content.size();
    for (const unsigned char* p = content.data(); p < end;) {
        uint32_t id = 0;
        int headerLength = 0;
        uint64_t size = 0;
        if (!ParseHeader(p, end - p, &id, &headerLength, &size) ||
            size > static_cast<uint64_t>(end - p - headerLength))
            break;
        const unsigned char* const seekEnd = p + headerLength + size;
        if (id == kSeekId) {
            uint32_t seekId = 0;
            uint64_t position = 0;
            bool hasId = false, hasPosition = false;
            for (const unsigned char* q = p + headerLength; q < seekEnd;) {
                uint32_t childId = 0;
                int childHeader = 0;
                uint64_t childSize = 0;
                if (!ParseHeader(q, seekEnd - q, &childId, &childHeader, &childSize) ||
                    childSize > static_cast<uint64_t>(seekEnd - q - childHeader))
                    break;
                if (childId == kSeekIdId && childSize >= 1 && childSize <= 4) {
                    seekId = static_cast<uint32_t>(BigEndian(q + childHeader, childSize));
                    hasId = true;
                } else if (childId == kSeekPositionId && childSize >= 1 && childSize <= 8) {
                    position = BigEndian(q + childHeader, childSize);
                    hasPosition = true;
                }
                q += childHeader + childSize;
            }
            if (hasId && hasPosition) entries.emplace_back(seekId, position);
        }
        p = seekEnd;
    }
    return entries;
}

} // namespace

std::vector<CHiddenElement> FindMatroskaAttachments(int fd, int64_t fileSize) {
    std::vector<CHiddenElement> hidden;
    const std::optional<CElement> header = ElementAt(fd, fileSize, 0);
    if (!header || header->id != kEbmlHeaderId || header->size == kUnknownSize) return hidden;
    const std::optional<CElement> segment = ElementAt(fd, fileSize, header->End());
    if (!segment || segment->id != kSegmentId) return hidden;
    const int64_t segmentEnd = segment->size == kUnknownSize ? fileSize : std::min(fileSize, segment->End());

    // The top-level elements up to the first Cluster, where muxers write attachments; the SeekHead
    // tells where those written later stand (after the clusters, as a tag editor appends them).
    std::vector<int64_t> seekHeads, attachments;
    int64_t pos = segment->data;
    for (int n = 0; n < kMostTopLevelElements && pos < segmentEnd; ++n) {
        const std::optional<CElement> element = ElementAt(fd, fileSize, pos);
        if (!element || element->id == kClusterId || element->size == kUnknownSize) break;
        if (element->id == kAttachmentsId) attachments.push_back(pos);
        if (element->id == kSeekHeadId) seekHeads.push_back(pos);
        pos = element->End();
    }
    for (size_t i = 0; i < seekHeads.size() && i < static_cast<size_t>(kMostSeekHeads); ++i) {
        for (const auto& [id, position] : SeekEntries(fd, fileSize, seekHeads[i])) {
            if (position >= static_cast<uint64_t>(segmentEnd - segment->data)) continue;
            const int64_t at = segment->data + static_cast<int64_t>(position);
            if (id == kAttachmentsId) attachments.push_back(at);
            if (id == kSeekHeadId && std::find(seekHeads.begin(), seekHeads.end(), at) == seekHeads.end())
                seekHeads.push_back(at);
        }
    }

    std::sort(attachments.begin(), attachments.end());
    attachments.erase(std::unique(attachments.begin(), attachments.end()), attachments.end());
    for (int64_t at : attachments) {
        const std::optional<CElement> element = ElementAt(fd, fileSize, at);
        if (!element || element->id != kAttachmentsId || element->size == kUnknownSize) continue;
        const int64_t end = element->End();
        if (end > segmentEnd || end - at < kVoidHeaderBytes) continue;
        if (!hidden.empty() && at < hidden.back().start + hidden.back().length) continue;
        hidden.push_back({at, end - at});
    }
    return hidden;
}

void PresentAsVoid(const std::vector<CHiddenElement>& hidden, int64_t pos, unsigned char* buf, int64_t size) {
    for (const CHiddenElement& element : hidden) {
        if (element.start >= pos + size || element.start + kVoidHeaderBytes <= pos) continue;
        // A Void of the element's whole length: its ID, then its content's size as an eight-byte
        // EBML number (the marker byte 0x01 and seven bytes of the value).
        unsigned char voidHeader[kVoidHeaderBytes];
        voidHeader[0] = kVoidId;
        voidHeader[1] = 0x01;
        const uint64_t content = static_cast<uint64_t>(element.length - kVoidHeaderBytes);
        for (int i = 0; i < 7; ++i)
            voidHeader[2 + i] = static_cast<unsigned char>(content >> (8 * (6 - i)));
        for (int i = 0; i < kVoidHeaderBytes; ++i) {
            const int64_t at = element.start + i;
            if (at >= pos && at < pos + size) buf[at - pos] = voidHeader[i];
        }
    }
}

} // namespace zarvo
