// Command-line front of the test-clip generator, for the benchmark and for trying things by hand.
#include "test_media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    ClipSpec clipSpec;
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
            if (std::sscanf(value(), "%dx%d", &clipSpec.width, &clipSpec.height) != 2) {
                std::fprintf(stderr, "--size takes WxH\n");
                return 2;
            }
        } else if (a == "--fps") {
            clipSpec.fps = std::atof(value());
        } else if (a == "--seconds") {
            clipSpec.seconds = std::atof(value());
        } else if (a == "--rate") {
            clipSpec.sampleRate = std::atoi(value());
        } else if (a == "--channels") {
            clipSpec.channels = std::atoi(value());
        } else if (a == "--no-audio") {
            clipSpec.audio = false;
        } else if (a == "--no-video") {
            clipSpec.video = false;
        } else if (a == "--vcodec") {
            clipSpec.videoCodec = value();
        } else if (a == "--acodec") {
            clipSpec.audioCodec = value();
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
    if (!MakeTestClip(out, clipSpec, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
