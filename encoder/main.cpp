// The encoder program "zarvocore.exe": probe mode (-i FILE) and conversion mode (-i IN ... OUT).
#include "console.h"
#include "options.h"
#include "probe.h"
#include "shutdown.h"
#include "transcoder.h"
#include "zarvocore/exit_status.h"

#include <new>
#include <string>
#include <vector>

namespace {

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        zarvo::PrintLine("Usage: zarvocore.exe -i FILE                (report on a file)");
        zarvo::PrintLine("       zarvocore.exe [-y] -i IN [options] OUT (convert IN to OUT)");
        return 1;
    }
    zarvo::CEncodeOptions options;
    zarvo::ECommand command = zarvo::ECommand::Probe;
    std::string error;
    if (!zarvo::ParseCommandLine(args, options, command, error)) {
        zarvo::PrintLine(zarvo::DefuseText(error));
        return 1;
    }
    if (command == zarvo::ECommand::Probe) {
        zarvo::LimitProbeTime(options.input);
        return zarvo::RunProbe(options.input, true);
    }
    zarvo::CTranscoder transcoder(options);
    return transcoder.Run();
}

} // namespace

int main(int argc, char** argv) {
    zarvo::InstallShutdownHandlers();
    zarvo::InstallLibraryLog();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // The conversion handles its own; this is the command line's or the probe's.
        zarvo::PrintLine("Cannot allocate memory");
        zarvo::RemoveUnfinishedOutput();
        return kEncoderExitOutOfMemory;
    }
}
