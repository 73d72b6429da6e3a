#pragma once
// A view frustum as six planes (normal and distance); what the cloth and
// rope updates cull against. Copied by value between the render and update
// sides between frames.

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoFrustum {
public:
    Vectormath::Aos::Vector4 planes[6] = {Vectormath::Aos::Vector4(0.0f), Vectormath::Aos::Vector4(0.0f),
                                          Vectormath::Aos::Vector4(0.0f), Vectormath::Aos::Vector4(0.0f),
                                          Vectormath::Aos::Vector4(0.0f), Vectormath::Aos::Vector4(0.0f)};
};

}  // namespace vorn
