// Keeping a Matroska file's attachments (fonts, pictures) out of what its demuxer reads.
#pragma once

#include <cstdint>
#include <vector>

namespace zarvo {

// One Attachments element of a Matroska file: where it starts and its whole length, header
// included.
struct CHiddenElement {
    int64_t start = 0;
    int64_t length = 0;
};

// The Attachments elements of the Matroska (or WebM) file open on `fd`, found by walking the
// Segment's top-level elements up to its first Cluster and by the positions its SeekHeads give
// (attachments written after the clusters). Empty for any other file, or when the layout is not
// the one expected: nothing is hidden on a guess. Reads a few small pieces of the file.
std::vector<CHiddenElement> FindMatroskaAttachments(int fd, int64_t fileSize);

// The bytes a reader sees at [pos, pos + size) of `buf` when each hidden element reads as an EBML
// Void element of the same length: its first bytes become the Void's ID and size, so a demuxer
// skips it as padding and never reads the payload (which may be hundreds of megabytes of fonts).
void PresentAsVoid(const std::vector<CHiddenElement>& hidden, int64_t pos, unsigned char* buf, int64_t size);

} // namespace zarvo
