// Finding a Matroska file's attachments where muxers and tag editors write them, and showing them
// to the demuxer as padding.
#include "matroska_attachments.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

using zarvo::CHiddenElement;

namespace {

using Bytes = std::vector<unsigned char>;

// An element with a one-byte size (content below 127 bytes), or a stated size given as is.
Bytes Element(const Bytes& id, const Bytes& content, const Bytes& statedSize = {}) {
    Bytes out = id;
    if (statedSize.empty())
        out.push_back(static_cast<unsigned char>(0x80 | content.size()));
    else
        out.insert(out.end(), statedSize.begin(), statedSize.end());
    out.insert(out.end(), content.begin(), content.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

const Bytes kHeader = Element({0x1A, 0x45, 0xDF, 0xA3}, {0x42, 0x86, 0x81, 0x01});
const Bytes kUnknownSize = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kSegmentId = {0x18, 0x53, 0x80, 0x67};
const Bytes kAttachmentsId = {0x19, 0x41, 0xA4, 0x69};
const Bytes kInfo = Element({0x15, 0x49, 0xA9, 0x66}, Bytes(12, 0x2A));
const Bytes kCluster = Element({0x1F, 0x43, 0xB6, 0x75}, Bytes(40, 0x00));
const Bytes kFonts = Element(kAttachmentsId, Bytes(100, 0x66));

// A SeekHead with one entry: the element `id` stands `position` bytes into the Segment's content.
Bytes SeekHead(const Bytes& id, unsigned char position) {
    const Bytes seek =
        Element({0x4D, 0xBB}, Join({Element({0x53, 0xAB}, id), Element({0x53, 0xAC}, {0x00, position})}));
    return Element({0x11, 0x4D, 0x9B, 0x74}, seek);
}

std::vector<CHiddenElement> Find(const Bytes& file) {
    FILE* temp = tmpfile();
    EXPECT_TRUE(temp);
    if (!temp) return {};
    EXPECT_EQ(fwrite(file.data(), 1, file.size(), temp), file.size());
    fflush(temp);
    std::vector<CHiddenElement> found =
        zarvo::FindMatroskaAttachments(fileno(temp), static_cast<int64_t>(file.size()));
    fclose(temp);
    return found;
}

} // namespace

TEST(MatroskaAttachments, FoundBeforeTheClustersAndThroughTheSeekHead) {
    const int64_t segmentData =
        static_cast<int64_t>(kHeader.size() + kSegmentId.size() + kUnknownSize.size());
    const Bytes seekHead = SeekHead(kAttachmentsId, static_cast<unsigned char>(0));
    // Appended after the clusters: only the SeekHead tells where.
    const unsigned char appendedAt =
        static_cast<unsigned char>(seekHead.size() + kInfo.size() + kCluster.size());
    const struct {
        const char* name;
        Bytes file;
        std::vector<int64_t> starts; // of the hidden elements, each the fonts' whole length
    } cases[] = {
        {"before the clusters",
         Join({kHeader, kSegmentId, kUnknownSize, kInfo, kFonts, kCluster}),
         {segmentData + static_cast<int64_t>(kInfo.size())}},
        {"after the clusters",
         Join({kHeader, kSegmentId, kUnknownSize, SeekHead(kAttachmentsId, appendedAt), kInfo, kCluster,
               kFonts}),
         {segmentData + appendedAt}},
        {"a SeekHead that points at something else",
         Join({kHeader, kSegmentId, kUnknownSize, SeekHead(kAttachmentsId, 1), kInfo, kCluster, kFonts}),
         {}},
        {"cut short",
         Join({kHeader, kSegmentId, kUnknownSize, kInfo, Bytes(kFonts.begin(), kFonts.end() - 1)}),
         {}},
        {"no Segment", Join({kHeader, kInfo, kFonts}), {}},
        {"not Matroska", Join({Bytes{'R', 'I', 'F', 'F'}, kFonts}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CHiddenElement> found = Find(c.file);
        ASSERT_EQ(found.size(), c.starts.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].start, c.starts[i]);
            EXPECT_EQ(found[i].length, static_cast<int64_t>(kFonts.size()));
        }
    }
}

// Read in any pieces, a hidden element's first bytes are a Void's ID and its size in eight bytes,
// covering the element's whole length; the rest of the file reads as it is.
TEST(MatroskaAttachments, AHiddenElementReadsAsAVoidOfItsLength) {
    const Bytes file = Join({Bytes(5, 0x11), kFonts, Bytes(3, 0x22)});
    const std::vector<CHiddenElement> hidden = {{5, static_cast<int64_t>(kFonts.size())}};
    const Bytes voidHeader = {0xEC, 0x01, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(kFonts.size() - 9)};
    Bytes expected = file;
    std::copy(voidHeader.begin(), voidHeader.end(), expected.begin() + 5);
    for (const int64_t piece : {int64_t{1}, int64_t{4}, int64_t{7}, static_cast<int64_t>(file.size())}) {
        SCOPED_TRACE(piece);
        Bytes read = file;
        for (int64_t pos = 0; pos < static_cast<int64_t>(read.size()); pos += piece)
            zarvo::PresentAsVoid(hidden, pos, read.data() + pos,
                                 std::min<int64_t>(piece, static_cast<int64_t>(read.size()) - pos));
        EXPECT_EQ(read, expected);
    }
}
