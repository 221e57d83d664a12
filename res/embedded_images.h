// The PNG files of res/images, compiled into the program by the build.
#pragma once

#include <cstddef>

struct EmbeddedImage {
    const char* name; // the file name without ".png"
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedImage g_embeddedImages[];
extern const std::size_t g_embeddedImageCount;
