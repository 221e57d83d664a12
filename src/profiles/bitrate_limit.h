// The bitrate ceiling shared by the encoder program, which refuses a higher "-vb" or "-ab", and
// the property lists, which refuse a higher typed bitrate before it reaches a command line. Kept
// free of every other header: the encoder includes it too.
#pragma once

// Bits per second.
inline constexpr long long kMaxEncoderBitrate = 1000000000;
