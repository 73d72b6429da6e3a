#pragma once
// Rotations and rigid transforms in a few bytes, for replays and recorded
// states: a unit quaternion as four signed 16-bit integers (value x 32767),
// a transform as that rotation plus a translation of three floats. The
// records are copied into replay data as they are in memory (little-endian).

#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoCompressedQuat {
public:
    // The identity rotation.
    VoCompressedQuat() : m_q{0, 0, 0, 32767} {}
    explicit VoCompressedQuat(const Vectormath::Aos::Quat& q) { set(q); }

    // Each component clamped to [-1, 1] (NaN becomes -1), times 32767,
    // truncated toward zero.
    void set(const Vectormath::Aos::Quat& q);
    // Back to floats; renormalised when the squared length is off 1 by more
    // than 0.001. An all-zero record reads as the identity.
    void get(Vectormath::Aos::Quat& out) const;

    // The stored integers, x, y, z, w.
    std::int16_t getRaw(int index) const { return m_q[index & 3]; }
    void setRaw(std::int16_t x, std::int16_t y, std::int16_t z, std::int16_t w) {
        m_q[0] = x;
        m_q[1] = y;
        m_q[2] = z;
        m_q[3] = w;
    }

private:
    std::int16_t m_q[4];  // x, y, z, w
};

// The rotation of a 3x3 matrix, kept as a compressed quaternion.
class VoCompressedMatrix3 {
public:
    VoCompressedMatrix3() = default;
    explicit VoCompressedMatrix3(const Vectormath::Aos::Matrix3& m) { set(m); }

    // The matrix must be a rotation (orthonormal columns).
    void set(const Vectormath::Aos::Matrix3& m) { m_rotation.set(Vectormath::Aos::Quat(m)); }
    void get(Vectormath::Aos::Matrix3& out) const;

    const VoCompressedQuat& getQuat() const { return m_rotation; }
    VoCompressedQuat& getQuat() { return m_rotation; }

private:
    VoCompressedQuat m_rotation;
};

// A rigid transform in 20 bytes: translation x, y, z, then the rotation.
class VoCompressedMatrix4 {
public:
    // The identity.
    VoCompressedMatrix4() : m_translation{0.0f, 0.0f, 0.0f} {}
    explicit VoCompressedMatrix4(const Vectormath::Aos::Matrix4& m) { set(m); }

    // Keeps the translation column and the rotation of the upper 3x3 part;
    // scale and projection are not kept.
    void set(const Vectormath::Aos::Matrix4& m);
    // The rotation (renormalised as VoCompressedQuat::get does) with the
    // translation as the fourth column; the bottom row is 0, 0, 0, 1.
    void get(Vectormath::Aos::Matrix4& out) const;

    Vectormath::Aos::Vector3 getTranslation() const {
        return Vectormath::Aos::Vector3(m_translation[0], m_translation[1], m_translation[2]);
    }
    const VoCompressedMatrix3& getRotation() const { return m_rotation; }
    VoCompressedMatrix3& getRotation() { return m_rotation; }

private:
    float m_translation[3];
    VoCompressedMatrix3 m_rotation;
};

static_assert(sizeof(VoCompressedQuat) == 8, "compressed quaternion record");
static_assert(sizeof(VoCompressedMatrix3) == 8, "compressed rotation record");
static_assert(sizeof(VoCompressedMatrix4) == 20, "compressed transform record");

}  // namespace vorn
