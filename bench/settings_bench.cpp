// Large settings and parameter files: the start's reads of the settings file and the language
// file, a lookup and a write afterwards (what typing and leaving Destination costs), and the
// reading of a parameter file of many node sections.
//
//   corvane_settings_bench APP_FOLDER PARAMETER_FILE
//
// APP_FOLDER holds the settings file, "Lang/" and "profile.ini" (bench/settings_bench.sh makes
// one with a 50 MB settings file); PARAMETER_FILE is read as a profile's tree.
#include "ini.h"
#include "param_tree.h"
#include "paths.h"
#include "settings.h"
#include "startup.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// The wall time of `work`; `cpu`, when given, gets the processor time it took (on a busy machine
// the wall time is mostly waiting for a processor).
double Seconds(const std::function<void()>& work, double* cpu = nullptr) {
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    work();
    if (cpu) *cpu = CpuSeconds() - cpuStart;
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s APP_FOLDER PARAMETER_FILE\n", argv[0]);
        return 2;
    }
    const wxString app = wxString::FromUTF8(argv[1]) + "/";
    const wxString params = wxString::FromUTF8(argv[2]);
    SetExecutablePathForTesting(app + "Corvane");

    CSystemSettings settings;
    // The start: the settings, the language chosen and the window's texts, each looked up anew.
    double startCpu = 0, writeCpu = 0, loadCpu = 0;
    const double start = Seconds([&] {
        settings.Load();
        SelectStartupLanguage(&settings);
        for (int key = 1; key <= 340; ++key) settings.m_LangTable.Lookup(wxString::Format("@%d", key));
        settings.GetLanguageIndex();
    }, &startCpu);
    std::printf("settings file %lld bytes: start (load, language, 340 texts) %.3f s (processor %.3f s)\n",
                FileSizeBytes(settings.m_strIniPath), start, startCpu);

    // After the start, as the window runs: one lookup at a time, and the write of a Destination.
    double worstLookup = 0;
    for (int i = 0; i < 200; ++i)
        worstLookup = std::max(worstLookup, Seconds([&] {
                                   settings.m_LangTable.Lookup("@30");
                                   settings.GetLanguageIndex();
                               }));
    // Another folder each run, so the file really changes.
    const wxString folder = wxString::Format("/tmp/bench out %lld", static_cast<long long>(std::time(nullptr)));
    const double write = Seconds([&] { settings.SetSavedPath(folder); }, &writeCpu);
    const double firstAfterWrite = Seconds([&] { settings.GetLanguageIndex(); });
    std::printf("worst lookup %.4f s; Destination stored in %.3f s (processor %.3f s, the rest the disk); first "
                "lookup after it %.3f s\n",
                worstLookup, write, writeCpu, firstAfterWrite);

    CParamTree tree;
    const double load = Seconds([&] { tree.Load(params); }, &loadCpu);
    int nodes = 0;
    std::function<void(const CMpegStructs*)> count = [&](const CMpegStructs* node) {
        ++nodes;
        for (int i = 0; i < node->nChildCount; ++i) count(node->pChildren[i]);
    };
    count(tree.GetRoot());
    std::printf("parameter file %lld bytes, %zu sections: tree of %d nodes read in %.3f s (processor %.3f s)\n",
                FileSizeBytes(params), GetPrivateProfileSectionNames(params).size(), nodes, load, loadCpu);
    return 0;
}
