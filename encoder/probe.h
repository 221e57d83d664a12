// Probe mode: the report on an input file's duration and first video and audio streams.
#pragma once

#include <string>

namespace zarvo {

// Prints the report for one file and returns the process exit status (0 when the file was read).
int RunProbe(const std::string& path);

// For the probe program only: a probe that has used kProbeProcessorSeconds of processor time
// (its opening bounds its memory; this bounds its time) prints "PATH: reason" and ends with status 1,
// as an unreadable file does. It also makes the probe end so at its memory bound (kProbeMemoryBound).
inline constexpr int kProbeProcessorSeconds = 15;
void LimitProbeTime(const std::string& path);

// Formats a rate the way the report shows it ("25", "29.97", "12800").
std::string FormatRate(double value);

} // namespace zarvo
