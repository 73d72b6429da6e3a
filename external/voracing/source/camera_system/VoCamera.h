#pragma once
// The engine's camera record: pose, projection values and a few rendering
// switches of one camera, with a fixed 60-byte save block.

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoCamera {
public:
    static constexpr unsigned kSaveBlockSize = 60;

    VoCamera();
    VoCamera(const Vectormath::Aos::Matrix4& m, float fov, float nearPlane, float farPlane);
    virtual ~VoCamera() = default;

    // False, and the record unchanged, for a block that fails a plausibility
    // test: any value not finite, near beyond far, a negative near, a field of
    // view outside (0, 2 pi] or an axis whose length is 0.05 or more from 1.
    virtual bool load(const unsigned char* block);
    virtual void save(unsigned char* block) const;
    virtual unsigned getSaveBlockSize() const { return kSaveBlockSize; }

    Vectormath::Aos::Vector4 m_up{0.0f, 1.0f, 0.0f, 0.0f};
    Vectormath::Aos::Vector4 m_left{1.0f, 0.0f, 0.0f, 0.0f};
    Vectormath::Aos::Vector4 m_direction{0.0f, 0.0f, -1.0f, 0.0f};
    Vectormath::Aos::Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fov = 1.5707964f;
    float m_near = 0.2f;
    float m_far = 1000.0f;
    Vectormath::Aos::Vector4 m_velocity{0.0f};
    bool m_explicitProjection = false;
    float m_projectionBounds[4] = {};
    float m_stereoSeparation = 0.05f;
    float m_stereoFactor = 1.0f;
    bool m_eye = false;
};

}  // namespace vorn
