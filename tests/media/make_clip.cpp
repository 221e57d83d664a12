// Command-line front of the test-clip generator, for the benchmark and for trying things by hand.
#include "test_media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    ClipSpec spec;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--size") {
            if (std::sscanf(value(), "%dx%d", &spec.width, &spec.height) != 2) {
                std::fprintf(stderr, "--size takes WxH\n");
                return 2;
            }
        } else if (a == "--fps") {
            spec.fps = std::atof(value());
        } else if (a == "--seconds") {
            spec.seconds = std::atof(value());
        } else if (a == "--rate") {
            spec.sampleRate = std::atoi(value());
        } else if (a == "--channels") {
            spec.channels = std::atoi(value());
        } else if (a == "--no-audio") {
            spec.audio = false;
        } else if (a == "--no-video") {
            spec.video = false;
        } else if (a == "--vcodec") {
            spec.videoCodec = value();
        } else if (a == "--acodec") {
            spec.audioCodec = value();
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    if (out.empty()) {
        std::fprintf(
            stderr,
            "usage: corvane_make_clip OUT [--size WxH] [--fps F] [--seconds S] [--rate HZ] [--channels N]\n"
            "                         [--no-audio] [--no-video] [--vcodec NAME] [--acodec NAME]\n");
        return 2;
    }
    std::string error;
    if (!MakeTestClip(out, spec, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
