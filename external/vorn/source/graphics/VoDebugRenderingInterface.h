#pragma once
// The engine's debug drawing interface: callers hand it primitives, the
// renderer behind it draws them. Only the operations in use so far.

#include <cstdint>

namespace vorn {

class VoDebugRenderingInterface {
public:
    virtual ~VoDebugRenderingInterface() = default;

    // points: x, y, z per point, two points per line; colours: ARGB, one per line.
    virtual void drawLines(const float* points, unsigned int lineCount, const std::uint32_t* colours,
                           std::uint32_t flags) = 0;
    // Three points per triangle, drawn translucent with the colour's alpha.
    virtual void drawTriangles(const float* points, unsigned int triangleCount, const std::uint32_t* colours,
                               std::uint32_t flags) = 0;
};

}  // namespace vorn
