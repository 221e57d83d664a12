// The highest bitrate the encoder program takes for "-vb" and "-ab". The encoder owns this limit
// and exports it, so the window's property lists refuse a higher typed bitrate before it reaches
// a command line. Kept free of every other header: both programs include it.
#pragma once

// Bits per second.
inline constexpr long long kMaxEncoderBitrate = 1000000000;
