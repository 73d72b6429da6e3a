#include "math/VoCompressedMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

using namespace Vectormath::Aos;
using vorn::VoCompressedMatrix3;
using vorn::VoCompressedMatrix4;
using vorn::VoCompressedQuat;

namespace {

TEST(VoCompressedQuat, QuantisesByClampingAndTruncating) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float in;
        std::int16_t stored;
    } cases[] = {{1.0f, 32767}, {-1.0f, -32767}, {1.5f, 32767}, {-7.0f, -32767}, {0.99999f, 32766},
                 {-0.99999f, -32766}, {0.5f, 16383}, {0.0f, 0}, {nan, -32767}};
    for (const auto& c : cases) {
        const VoCompressedQuat q(Quat(c.in, 0.0f, -c.in, 1.0f));
        EXPECT_EQ(q.getRaw(0), c.stored) << c.in;
        EXPECT_EQ(q.getRaw(2), std::isnan(c.in) ? -32767 : -c.stored) << c.in;
        EXPECT_EQ(q.getRaw(3), 32767);
    }
}

TEST(VoCompressedQuat, ReadsBackAndRenormalisesOnlyFarFromUnitLength) {
    Quat out;
    VoCompressedQuat(Quat::identity()).get(out);
    EXPECT_EQ(out.getX(), 0.0f);
    EXPECT_EQ(out.getW(), 1.0f);

    // Squared length 0.99: renormalised.
    VoCompressedQuat q;
    q.setRaw(0, 0, 0, 32602);
    q.get(out);
    EXPECT_FLOAT_EQ(out.getW(), 1.0f);
    // Squared length 0.9996: within 0.001, kept as stored.
    q.setRaw(0, 0, 0, 32760);
    q.get(out);
    EXPECT_FLOAT_EQ(out.getW(), 32760.0f * 3.0518509e-05f);
    // A zeroed record would divide by zero: it reads as no rotation.
    q.setRaw(0, 0, 0, 0);
    q.get(out);
    EXPECT_EQ(out.getW(), 1.0f);
    EXPECT_EQ(out.getX(), 0.0f);
}

TEST(VoCompressedMatrix3, HalfTurnAboutXTakesTheXCandidate) {
    const VoCompressedMatrix3 m(Matrix3::rotationX(3.14159265f));
    EXPECT_GE(m.getQuat().getRaw(0), 32766);
    EXPECT_EQ(m.getQuat().getRaw(1), 0);
    EXPECT_EQ(m.getQuat().getRaw(2), 0);
    EXPECT_EQ(m.getQuat().getRaw(3), 0);
    // The exact matrix diag(1, -1, -1) too.
    const VoCompressedMatrix3 exact(Matrix3(Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1)));
    EXPECT_GE(exact.getQuat().getRaw(0), 32766);
    EXPECT_EQ(exact.getQuat().getRaw(3), 0);
}

TEST(VoCompressedMatrix4, RecordLayoutAndIdentityWithTranslation) {
    VoCompressedMatrix4 m(Matrix4::translation(Vector3(1, 2, 3)));
    unsigned char bytes[20];
    std::memcpy(bytes, &m, sizeof bytes);
    float t[3];
    std::int16_t q[4];
    std::memcpy(t, bytes, 12);
    std::memcpy(q, bytes + 12, 8);
    EXPECT_EQ(t[0], 1.0f);
    EXPECT_EQ(t[1], 2.0f);
    EXPECT_EQ(t[2], 3.0f);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(q[3], 32767);

    Matrix4 out;
    m.get(out);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            const float expected = c == 3 && r < 3 ? static_cast<float>(r + 1) : (c == r ? 1.0f : 0.0f);
            EXPECT_EQ(out.getElem(c, r), expected) << c << "," << r;
        }
}

// Random rotations made by glm survive the trip within the 1/32767 step of
// the format.
TEST(VoCompressedMatrix4, RandomRigidTransformsAgainstGlm) {
    std::mt19937 rng(4180);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        glm::quat gq(u(rng), u(rng), u(rng), u(rng));
        if (glm::length(gq) < 0.1f) continue;
        gq = glm::normalize(gq);
        const glm::vec3 gt(u(rng) * 100.0f, u(rng) * 100.0f, u(rng) * 100.0f);
        const glm::mat4 gm = glm::translate(glm::mat4(1.0f), gt) * glm::mat4_cast(gq);

        Matrix4 m;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) m.setElem(c, r, gm[c][r]);
        const VoCompressedMatrix4 packed(m);

        // The stored quaternion is glm's (or its negation) to within a step.
        Quat stored;
        packed.getRotation().getQuat().get(stored);
        const float sign = stored.getW() * gq.w + stored.getX() * gq.x + stored.getY() * gq.y +
                                   stored.getZ() * gq.z < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(stored.getX(), sign * gq.x, 4e-5f);
        EXPECT_NEAR(stored.getY(), sign * gq.y, 4e-5f);
        EXPECT_NEAR(stored.getZ(), sign * gq.z, 4e-5f);
        EXPECT_NEAR(stored.getW(), sign * gq.w, 4e-5f);

        Matrix4 out;
        packed.get(out);
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(out.getElem(c, r), gm[c][r], c == 3 ? 0.0f : 2.5e-4f) << c << "," << r;
    }
}

}  // namespace
