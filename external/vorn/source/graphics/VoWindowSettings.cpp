#include "graphics/VoWindowSettings.h"

#include <atomic>
#include <cstdio>

namespace vorn {
namespace {

struct Resolution {
    std::atomic<std::uint32_t> width{0}, height{0};
    std::atomic<bool> fullscreen{false};
};

Resolution& Desktop() {
    static Resolution resolution;
    return resolution;
}

Resolution& Window() {
    static Resolution resolution;
    return resolution;
}

}  // namespace

void voSetDesktopResolution(std::uint32_t width, std::uint32_t height) {
    if (width <= Desktop().width.load()) return;
    Desktop().width = width;
    Desktop().height = height;
}

void voGetDesktopResolution(std::uint32_t& width, std::uint32_t& height) {
    width = Desktop().width;
    height = Desktop().height;
}

void voSetWindowResolution(std::uint32_t width, std::uint32_t height, bool fullscreen) {
    Window().width = width;
    Window().height = height;
    Window().fullscreen = fullscreen;
}

void voGetWindowResolution(std::uint32_t& width, std::uint32_t& height, bool& fullscreen) {
    width = Window().width;
    height = Window().height;
    fullscreen = Window().fullscreen;
}

float voCalculatePixelAspectRatio(const char* aspect, std::uint32_t width, std::uint32_t height) {
    if (!aspect || !Window().fullscreen.load() || width == 0 || height == 0) return 1.0f;
    float w = 0.0f, h = 0.0f;
    if (std::sscanf(aspect, "%f:%f", &w, &h) != 2 || !(w > 0.0f) || !(h > 0.0f)) return 1.0f;
    return (w / h) / (static_cast<float>(width) / static_cast<float>(height));
}

}  // namespace vorn
