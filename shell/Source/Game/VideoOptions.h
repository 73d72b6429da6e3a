#pragma once
#include <cstdint>

// The display options the game object loads from and saves to the registry.
struct VideoOptions {
    double backingScaleFactor = 1.0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 32;        // bits per pixel
    std::uint32_t refreshRate = 0;   // in 1/256 Hz
    std::uint32_t fsaaLevel = 0;
    bool fullScreen = false;
};
