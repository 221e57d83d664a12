// Ending the encoder early without leaving a partial output: signals, a lost console, a parent
// that died.
#pragma once

#include <string>

namespace zarvo {

// Handles SIGTERM, SIGINT, SIGHUP and SIGPIPE by removing the output file that is being written
// (if any) and then ending by the same signal; asks the kernel for SIGTERM when the parent process
// dies, and acts at once when it has died already.
void InstallShutdownHandlers();

// From here on the file at `path`, open as `fd`, holds this run's unfinished output, and every
// early end takes it away: a file this run `created` is removed, as long as the path still names
// it; an empty file it found there (the one the window claimed for it) is emptied again, since
// it is not ours to remove.
void ArmOutputRemoval(const std::string& path, int fd, bool created);
// The output is complete (or already removed): no early end touches it any more.
void DisarmOutputRemoval();
// Removes the unfinished output, if one is armed, and disarms its removal.
void RemoveUnfinishedOutput();

// Removes the unfinished output, if any, and ends the process at once with `status`. For a
// console that can no longer be written: nobody would learn how the run ends.
[[noreturn]] void AbandonRun(int status);

// A library the run needs that cannot be loaded (`what` "load"), or a function not found in it
// ("find"): prints "Cannot WHAT NAME: REASON" and abandons the run. A library that could not be
// mapped into memory ends it with kEncoderExitOutOfMemory, any other such failure with 1. Safe on
// any thread: nothing else of the process runs on.
[[noreturn]] void AbandonRunWithoutLibrary(const char* what, const char* name, const char* reason);

} // namespace zarvo
