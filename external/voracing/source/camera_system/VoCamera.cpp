#include "camera_system/VoCamera.h"

#include <cmath>
#include <cstring>

namespace vorn {

using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;

namespace {

constexpr float kTwoPi = 6.2831855f;

bool unitLength(const float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return std::fabs(1.0f - length) < 0.05f;
}

}  // namespace

VoCamera::VoCamera() = default;

VoCamera::VoCamera(const Vectormath::Aos::Matrix4& m, float fov, float nearPlane, float farPlane)
    : m_up(m.getCol1()), m_left(m.getCol0()), m_direction(-m.getCol2()), m_position(m.getCol3()), m_fov(fov),
      m_near(nearPlane), m_far(farPlane) {}

bool VoCamera::load(const unsigned char* block) {
    if (!block) return false;
    float f[15];
    std::memcpy(f, block, sizeof f);
    // The tests below let NaN through on their own; nothing that is not
    // finite may reach the renderer.
    for (float value : f)
        if (!std::isfinite(value)) return false;
    const float fov = f[12], nearPlane = f[13], farPlane = f[14];
    if (nearPlane > farPlane || !(nearPlane >= 0.0f)) return false;
    if (!(fov > 0.0f) || fov > kTwoPi) return false;
    if (!unitLength(f + 6) || !unitLength(f + 3) || !unitLength(f + 9)) return false;

    m_position = Vector4(f[0], f[1], f[2], 0.0f);
    m_direction = Vector4(f[3], f[4], f[5], 0.0f);
    m_left = Vector4(f[6], f[7], f[8], 0.0f);
    m_up = Vector4(f[9], f[10], f[11], 0.0f);
    m_fov = fov;
    m_near = nearPlane;
    m_far = farPlane;
    m_velocity = Vector4(0.0f);
    m_explicitProjection = false;
    std::memset(m_projectionBounds, 0, sizeof m_projectionBounds);
    m_stereoSeparation = 0.05f;
    m_stereoFactor = 1.0f;
    m_eye = true;
    return true;
}

void VoCamera::save(unsigned char* block) const {
    if (!block) return;
    const float f[15] = {m_position.getX(),  m_position.getY(),  m_position.getZ(), m_direction.getX(),
                         m_direction.getY(), m_direction.getZ(), m_left.getX(),     m_left.getY(),
                         m_left.getZ(),      m_up.getX(),        m_up.getY(),       m_up.getZ(),
                         m_fov,              m_near,             m_far};
    std::memcpy(block, f, sizeof f);
}

}  // namespace vorn
