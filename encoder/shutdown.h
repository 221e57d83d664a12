// Ending the encoder early without leaving a partial output: signals, a lost console, a parent
// that died.
#pragma once

#include <string>

namespace zarvo {

// Handles SIGTERM, SIGINT, SIGHUP and SIGPIPE by removing the output file that is being written
// (if any) and then ending by the same signal; asks the kernel for SIGTERM when the parent process
// dies, and acts at once when it has died already.
void InstallShutdownHandlers();

// From here on the file just created at `path` is this run's unfinished output: every early end
// removes it, as long as the path still names that file.
void ArmOutputRemoval(const std::string& path);
// The output is complete (or already removed): no early end touches it any more.
void DisarmOutputRemoval();
// Removes the unfinished output, if one is armed, and disarms its removal.
void RemoveUnfinishedOutput();

// Removes the unfinished output, if any, and ends the process at once with `status`. For a
// console that can no longer be written: nobody would learn how the run ends.
[[noreturn]] void AbandonRun(int status);

} // namespace zarvo
