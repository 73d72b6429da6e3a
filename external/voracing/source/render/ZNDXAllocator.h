#pragma once
// The racing layer's scene-graph allocator. While it is not initialised the
// scene graph's blocks come from the engine's aligned allocator.

namespace voRacing {

struct ZNDXAllocator {
    static bool m_initialised;
};

}  // namespace voRacing
