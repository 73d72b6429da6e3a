#include "math/VoCompressedMatrix.h"

#include <cmath>

namespace vorn {

using Vectormath::Aos::Matrix3;
using Vectormath::Aos::Matrix4;
using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;

void VoCompressedQuat::set(const Quat& q) {
    // minps hands back its second operand for NaN, maxps too: min(1, NaN)
    // is NaN and max(NaN, -1) is -1.
    __m128 v = _mm_min_ps(_mm_set1_ps(1.0f), q.get128());
    v = _mm_max_ps(v, _mm_set1_ps(-1.0f));
    const __m128i i = _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(32767.0f)));
    // Values lie within +-32767, so the saturating pack changes nothing.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(m_q), _mm_packs_epi32(i, i));
}

void VoCompressedQuat::get(Quat& out) const {
    const float scale = 3.0518509e-05f;  // 1 / 32767
    Quat q(static_cast<float>(m_q[0]) * scale, static_cast<float>(m_q[1]) * scale,
           static_cast<float>(m_q[2]) * scale, static_cast<float>(m_q[3]) * scale);
    const float lengthSqr = norm(q);
    if (lengthSqr == 0.0f) {
        // Nothing to renormalise: a zeroed record means no rotation.
        out = Quat::identity();
        return;
    }
    if (std::fabs(lengthSqr - 1.0f) > 0.001f) q = q / std::sqrt(lengthSqr);
    out = q;
}

void VoCompressedMatrix3::get(Matrix3& out) const {
    Quat q;
    m_rotation.get(q);
    out = Matrix3(q);
}

void VoCompressedMatrix4::set(const Matrix4& m) {
    m_translation[0] = m.getElem(3, 0);
    m_translation[1] = m.getElem(3, 1);
    m_translation[2] = m.getElem(3, 2);
    m_rotation.set(m.getUpper3x3());
}

void VoCompressedMatrix4::get(Matrix4& out) const {
    Matrix3 rotation;
    m_rotation.get(rotation);
    out = Matrix4(rotation, getTranslation());
}

}  // namespace vorn
