// Command-line front of the test-clip generator, for the benchmark and for trying things by hand.
#include "test_media.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Each flag fills one field of ClipOptions, and the first bare argument becomes the output path.
// Usage errors exit with status 2, a failed clip exits with 1, and success exits with 0.
int main(int argc, char** argv) {
    ClipOptions clipOptions;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the flag and moves i past it, so the loop does not read the
        // value as a flag. A flag given last, with no value after it, ends the program at once
        // with status 2.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "missing value for %s\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--size") {
            // Both numbers must parse: "640x360" sets width 640 and height 360, while "640" alone
            // is rejected here.
            if (std::sscanf(value(), "%dx%d", &clipOptions.width, &clipOptions.height) != 2) {
                std::fprintf(stderr, "--size takes WxH\n");
                return 2;
            }
        } else if (a == "--fps") {
            // atof and atoi give 0 for text they cannot read. MakeTestClip then rejects a zero
            // fps, seconds or channel count as impossible settings.
            clipOptions.fps = std::atof(value());
        } else if (a == "--seconds") {
            clipOptions.seconds = std::atof(value());
        } else if (a == "--rate") {
            clipOptions.sampleRate = std::atoi(value());
        } else if (a == "--channels") {
            clipOptions.channels = std::atoi(value());
        } else if (a == "--no-audio") {
            clipOptions.audio = false;
        } else if (a == "--no-video") {
            clipOptions.video = false;
        } else if (a == "--vcodec") {
            // Leaving the codec empty keeps the encoder chosen for the container.
            clipOptions.videoCodec = value();
        } else if (a == "--acodec") {
            clipOptions.audioCodec = value();
        } else if (a == "--pixel-aspect") {
            if (std::sscanf(value(), "%d:%d", &clipOptions.pixelAspectNum, &clipOptions.pixelAspectDen) != 2) {
                std::fprintf(stderr, "--pixel-aspect takes N:D\n");
                return 2;
            }
        } else if (a == "--rotate") {
            clipOptions.rotation = std::atoi(value());
        } else if (a == "--hflip") {
            clipOptions.flipHorizontal = true;
        } else if (a == "--vflip") {
            clipOptions.flipVertical = true;
        } else if (a == "--corner-mark") {
            clipOptions.cornerMark = true;
        } else if (a == "--keyint") {
            clipOptions.keyFrameInterval = std::atoi(value());
        } else if (a == "--clock") {
            clipOptions.clock = true;
        } else if (a == "--attachment-mib") {
            // Turns MiB into bytes: "2" becomes 2 << 20 = 2097152.
            clipOptions.attachmentBytes = std::atoll(value()) << 20;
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
            "                         [--no-audio] [--no-video] [--vcodec NAME] [--acodec NAME]\n"
            "                         [--pixel-aspect N:D] [--rotate DEGREES] [--hflip] [--vflip]\n"
            "                         [--corner-mark] [--keyint FRAMES] [--clock] [--attachment-mib MIB]\n");
        return 2;
    }
    std::string error;
    // On failure MakeTestClip has already deleted the partial output and filled in the message.
    if (!MakeTestClip(out, clipOptions, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
