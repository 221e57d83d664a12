// Probe mode: the report on an input file's duration and first video and audio streams.
#pragma once

#include <string>

namespace zarvo {

// Prints the report for one file and returns the process exit status (0 when the file was read).
// `program`: the probe program, whose opening ends the process at its memory bound
// (kProbeMemoryBound) as an unreadable file does, rather than failing the open.
int RunProbe(const std::string& path, bool program = false);

// For the probe program only: a probe that has used kProbeProcessorSeconds of processor time
// (its opening bounds its memory; this bounds its time) prints "PATH: reason" and ends with status 1,
// as an unreadable file does.
inline constexpr int kProbeProcessorSeconds = 15;
void LimitProbeTime(const std::string& path);

// Formats a rate the way the report shows it ("25", "29.97", "12800").
std::string FormatRate(double value);

} // namespace zarvo
