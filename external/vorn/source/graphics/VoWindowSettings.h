#pragma once
// What the engine window is opened with, and the process-wide record of the
// desktop and window sizes the game reported.

#include <cstdint>

namespace vorn {

class VoWindowSettings {
public:
    VoWindowSettings() = default;

    void setRenderType(std::int32_t type) { m_renderType = type; }
    std::int32_t getRenderType() const { return m_renderType; }

    std::uint32_t m_colourBits = 24;
    std::uint32_t m_alphaBits = 8;
    std::uint32_t m_depthBits = 24;
    std::uint32_t m_stencilBits = 8;
    bool m_fullscreen = false;
    std::uint32_t m_backgroundColour = 0xff191964u;
    std::uint32_t m_refreshRate = 60;
    std::int32_t m_renderType = 0;
    bool m_stereoEnabled = false;
    // Point at the process's stereo parameters; null until set.
    float* m_stereoSeparation = nullptr;
    float* m_stereoConvergence = nullptr;
    std::uint32_t m_width = 800;
    std::uint32_t m_height = 600;
    float m_pixelAspectRatio = 1.0f;
    std::uint32_t m_presentInterval = 0;
    float m_gamma = 0.8f;
    const char* m_title = nullptr;
};

// Keeps the widest desktop reported.
void voSetDesktopResolution(std::uint32_t width, std::uint32_t height);
void voGetDesktopResolution(std::uint32_t& width, std::uint32_t& height);
void voSetWindowResolution(std::uint32_t width, std::uint32_t height, bool fullscreen);
void voGetWindowResolution(std::uint32_t& width, std::uint32_t& height, bool& fullscreen);
// Width over height of one pixel when the "w:h" display aspect is shown at
// width x height; 1 without a usable text, for a zero size and in a window.
float voCalculatePixelAspectRatio(const char* aspect, std::uint32_t width, std::uint32_t height);

}  // namespace vorn
