// Exit statuses of the encoder program that the window tells apart. Kept free of every other
// header: both programs include it.
#pragma once

// The run ended for want of memory: an allocation failed (in the encoder or in a library it
// uses), the partial output was removed and a reason line printed. Any other failure exits 1.
inline constexpr int kEncoderExitOutOfMemory = 12;
