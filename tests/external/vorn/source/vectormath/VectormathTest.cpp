// The vector-maths types against glm over random values.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>

#define GLM_ENABLE_EXPERIMENTAL
#include <immintrin.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/packing.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include "vectormath/vectormath_aos.h"

using namespace Vectormath::Aos;

static_assert(sizeof(Vector3) == 16 && sizeof(Vector4) == 16 && sizeof(Point3) == 16 && sizeof(Quat) == 16);
static_assert(sizeof(Matrix3) == 48 && sizeof(Matrix4) == 64 && sizeof(Transform3) == 64);
static_assert(alignof(Matrix4) == 16);
static_assert(std::is_trivially_copyable_v<Matrix4> && std::is_trivially_copyable_v<Transform3>);
static_assert(std::is_trivially_default_constructible_v<Vector4>);

namespace {

constexpr int kRounds = 500;

class VectormathVsGlm : public ::testing::Test {
protected:
    std::mt19937 rng{20261217};
    float uniform(float lo = -1.0f, float hi = 1.0f) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    Vector3 v3(float r = 10.0f) { return Vector3(uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
    Vector4 v4(float r = 10.0f) { return Vector4(uniform(-r, r), uniform(-r, r), uniform(-r, r), uniform(-r, r)); }
    Vector3 unit3() {
        for (;;) {
            const Vector3 v = v3(1.0f);
            const float l = std::sqrt(v.getX() * v.getX() + v.getY() * v.getY() + v.getZ() * v.getZ());
            if (l > 0.1f) return v / l;
        }
    }
    Quat unitQuat() {
        for (;;) {
            const Vector4 v = v4(1.0f);
            const float l = std::sqrt(dot(v, v));
            if (l > 0.1f) return Quat(v / l);
        }
    }
    // Diagonally dominant, so well conditioned.
    Matrix4 wellConditioned4() {
        Matrix4 m(v4(1.0f), v4(1.0f), v4(1.0f), v4(1.0f));
        for (int i = 0; i < 4; ++i) m.setElem(i, i, m.getElem(i, i) + (uniform() < 0 ? -4.0f : 4.0f));
        return m;
    }
};

glm::vec3 g(const Vector3& v) { return {v.getX(), v.getY(), v.getZ()}; }
glm::vec3 g(const Point3& v) { return {v.getX(), v.getY(), v.getZ()}; }
glm::vec4 g(const Vector4& v) { return {v.getX(), v.getY(), v.getZ(), v.getW()}; }
glm::quat g(const Quat& q) { return glm::quat(q.getW(), q.getX(), q.getY(), q.getZ()); }
glm::mat3 g(const Matrix3& m) {
    glm::mat3 r;
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 3; ++i) r[c][i] = m.getElem(c, i);
    return r;
}
glm::mat4 g(const Matrix4& m) {
    glm::mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 4; ++i) r[c][i] = m.getElem(c, i);
    return r;
}

// |a - b| <= tol * max(1, |b|), element by element.
template <int N, typename A, typename B>
::testing::AssertionResult near(const A& a, const B& b, float tol) {
    for (int i = 0; i < N; ++i) {
        const float x = a[i], y = b[i];
        if (!(std::fabs(x - y) <= tol * std::fmax(1.0f, std::fabs(y))))
            return ::testing::AssertionFailure() << "element " << i << ": " << x << " vs " << y;
    }
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult near3(const Vector3& a, const glm::vec3& b, float tol = 2e-6f) { return near<3>(a, b, tol); }
::testing::AssertionResult near3(const Point3& a, const glm::vec3& b, float tol = 2e-6f) { return near<3>(a, b, tol); }
::testing::AssertionResult near4(const Vector4& a, const glm::vec4& b, float tol = 2e-6f) { return near<4>(a, b, tol); }
::testing::AssertionResult nearQ(const Quat& a, const glm::quat& b, float tol = 2e-6f) {
    return near<4>(a, glm::vec4(b.x, b.y, b.z, b.w), tol);
}
::testing::AssertionResult nearM(const Matrix3& a, const glm::mat3& b, float tol = 2e-6f) {
    for (int c = 0; c < 3; ++c) {
        auto r = near<3>(a.getCol(c), b[c], tol);
        if (!r) return r << " in column " << c;
    }
    return ::testing::AssertionSuccess();
}
::testing::AssertionResult nearM(const Matrix4& a, const glm::mat4& b, float tol = 2e-6f) {
    for (int c = 0; c < 4; ++c) {
        auto r = near<4>(a.getCol(c), b[c], tol);
        if (!r) return r << " in column " << c;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(VectormathVsGlm, Vector3Arithmetic) {
    for (int i = 0; i < kRounds; ++i) {
        const Vector3 a = v3(), b = v3();
        const float s = uniform(-4, 4);
        EXPECT_TRUE(near3(a + b, g(a) + g(b)));
        EXPECT_TRUE(near3(a - b, g(a) - g(b)));
        EXPECT_TRUE(near3(a * s, g(a) * s));
        EXPECT_TRUE(near3(s * a, g(a) * s));
        EXPECT_TRUE(near3(a / 3.0f, g(a) / 3.0f));
        EXPECT_TRUE(near3(-a, -g(a)));
        EXPECT_TRUE(near3(cross(a, b), glm::cross(g(a), g(b)), 1e-5f));
        EXPECT_NEAR(dot(a, b), glm::dot(g(a), g(b)), 1e-4f);
        EXPECT_NEAR(length(a), glm::length(g(a)), 2e-6f * glm::length(g(a)));
        EXPECT_NEAR(lengthSqr(a), glm::dot(g(a), g(a)), 1e-4f);
        EXPECT_TRUE(near3(normalize(a), glm::normalize(g(a)), 1e-6f));
        EXPECT_TRUE(near3(mulPerElem(a, b), g(a) * g(b)));
        EXPECT_TRUE(near3(divPerElem(a, b), g(a) / g(b), 1e-5f));
        EXPECT_TRUE(near3(minPerElem(a, b), glm::min(g(a), g(b)), 0));
        EXPECT_TRUE(near3(maxPerElem(a, b), glm::max(g(a), g(b)), 0));
        EXPECT_TRUE(near3(absPerElem(a), glm::abs(g(a)), 0));
        EXPECT_TRUE(near3(sqrtPerElem(absPerElem(a)), glm::sqrt(glm::abs(g(a))), 1e-6f));
        EXPECT_TRUE(near3(copySignPerElem(a, b), glm::abs(g(a)) * glm::sign(g(b)), 0));
        EXPECT_EQ(maxElem(a), glm::max(glm::max(a.getX(), a.getY()), a.getZ()));
        EXPECT_EQ(minElem(a), glm::min(glm::min(a.getX(), a.getY()), a.getZ()));
        EXPECT_NEAR(sum(a), a.getX() + a.getY() + a.getZ(), 1e-5f);
        EXPECT_TRUE(near3(lerp(s, a, b), glm::mix(g(a), g(b), s), 1e-5f));
        Vector3 c = a;
        c += b;
        c *= 2.0f;
        c -= a;
        EXPECT_TRUE(near3(c, (g(a) + g(b)) * 2.0f - g(a), 1e-5f));
    }
}

TEST_F(VectormathVsGlm, Vector4AndPoint3Arithmetic) {
    for (int i = 0; i < kRounds; ++i) {
        const Vector4 a = v4(), b = v4();
        const float s = uniform(-4, 4);
        EXPECT_TRUE(near4(a + b, g(a) + g(b)));
        EXPECT_TRUE(near4(a * s - b, g(a) * s - g(b), 1e-5f));
        EXPECT_NEAR(dot(a, b), glm::dot(g(a), g(b)), 1e-4f);
        EXPECT_NEAR(length(a), glm::length(g(a)), 2e-6f * glm::length(g(a)));
        EXPECT_TRUE(near4(normalize(a), glm::normalize(g(a)), 1e-6f));
        EXPECT_TRUE(near4(mulPerElem(a, b), g(a) * g(b)));
        EXPECT_EQ(maxElem(a), glm::max(glm::max(a.getX(), a.getY()), glm::max(a.getZ(), a.getW())));
        EXPECT_EQ(minElem(a), glm::min(glm::min(a.getX(), a.getY()), glm::min(a.getZ(), a.getW())));
        EXPECT_TRUE(near4(lerp(s, a, b), glm::mix(g(a), g(b), s), 1e-5f));

        const Point3 p(v3()), q(v3());
        const Vector3 v = v3();
        EXPECT_TRUE(near3(p - q, g(p) - g(q)));
        EXPECT_TRUE(near3(p + v, g(p) + g(v)));
        EXPECT_TRUE(near3(v + p, g(p) + g(v)));
        EXPECT_TRUE(near3(p - v, g(p) - g(v)));
        EXPECT_NEAR(dist(p, q), glm::distance(g(p), g(q)), 1e-5f);
        EXPECT_NEAR(distSqr(p, q), glm::dot(g(p) - g(q), g(p) - g(q)), 1e-3f);
        EXPECT_NEAR(distFromOrigin(p), glm::length(g(p)), 1e-5f);
        EXPECT_TRUE(near3(scale(p, v), g(p) * g(v)));
        const Vector3 u = unit3();
        EXPECT_NEAR(projection(p, u), glm::dot(g(p), g(u)), 1e-5f);
        EXPECT_TRUE(near3(lerp(s, p, q), glm::mix(g(p), g(q), s), 1e-5f));
    }
}

TEST(Vectormath, ConstructionAccessAndSelect) {
    EXPECT_EQ(Matrix4{}.getElem(3, 3), 0.0f);
    EXPECT_EQ(Vector3{}.getElem(3), 0.0f);
    const Vector3 v(1, 2, 3);
    EXPECT_EQ(Vector4(v).getW(), 0.0f);
    EXPECT_EQ(Vector4(Point3(v)).getW(), 1.0f);
    EXPECT_EQ(Vector4(v, 7.0f).getW(), 7.0f);
    EXPECT_TRUE(near<4>(Vector4::wAxis(), glm::vec4(0, 0, 0, 1), 0));
    EXPECT_TRUE(near<3>(Vector3::yAxis(), glm::vec3(0, 1, 0), 0));
    Vector4 w(5.0f);
    w.setXYZ(v);
    EXPECT_TRUE(near<4>(w, glm::vec4(1, 2, 3, 5), 0));
    w.setElem(2, 9.0f);
    w[1] = 8.0f;
    EXPECT_EQ(w.getZ(), 9.0f);
    EXPECT_EQ(w.getElem(1), 8.0f);
    EXPECT_TRUE(near<3>(w.getXYZ(), glm::vec3(1, 8, 9), 0));

    const Vector3 a(1, 1, 1), b(2, 2, 2);
    EXPECT_EQ(select(a, b, false).getX(), 1.0f);
    EXPECT_EQ(select(a, b, true).getX(), 2.0f);
    EXPECT_EQ(select(a, b, boolInVec(true)).getY(), 2.0f);
    const floatInVec f(2.5f);
    EXPECT_EQ(static_cast<float>(f), 2.5f);
    EXPECT_EQ((a * f).getZ(), 2.5f);
    EXPECT_TRUE(static_cast<bool>(boolInVec(true)));
    EXPECT_FALSE(static_cast<bool>(boolInVec(false)));

    Matrix4 m = Matrix4::identity();
    m.setRow(1, Vector4(5, 6, 7, 8));
    EXPECT_EQ(m.getElem(2, 1), 7.0f);
    EXPECT_TRUE(near<4>(m.getRow(1), glm::vec4(5, 6, 7, 8), 0));
    m[3] = Vector4(1, 2, 3, 1);
    EXPECT_TRUE(near<3>(m.getTranslation(), glm::vec3(1, 2, 3), 0));

    float buffer[4] = {};
    storeXYZ(Vector3(4, 5, 6), buffer);
    Vector3 loaded;
    loadXYZ(loaded, buffer);
    EXPECT_TRUE(near<3>(loaded, glm::vec3(4, 5, 6), 0));
}

TEST_F(VectormathVsGlm, QuaternionsAgainstGlm) {
    for (int i = 0; i < kRounds; ++i) {
        const Quat a = unitQuat(), b = unitQuat();
        const Vector3 axis = unit3(), v = v3();
        const float angle = uniform(-6.0f, 6.0f);
        EXPECT_TRUE(nearQ(a * b, g(a) * g(b), 1e-6f));
        EXPECT_TRUE(nearQ(conj(a), glm::conjugate(g(a)), 0));
        EXPECT_TRUE(near3(rotate(a, v), g(a) * g(v), 1e-5f));
        EXPECT_NEAR(norm(a), 1.0f, 1e-6f);
        EXPECT_TRUE(nearQ(normalize(a * 3.0f), g(a), 1e-6f));
        EXPECT_TRUE(nearQ(Quat::rotation(angle, axis), glm::angleAxis(angle, g(axis)), 2e-6f));
        EXPECT_TRUE(nearQ(Quat::rotationX(angle), glm::angleAxis(angle, glm::vec3(1, 0, 0)), 2e-6f));
        EXPECT_TRUE(nearQ(Quat::rotationY(angle), glm::angleAxis(angle, glm::vec3(0, 1, 0)), 2e-6f));
        EXPECT_TRUE(nearQ(Quat::rotationZ(angle), glm::angleAxis(angle, glm::vec3(0, 0, 1)), 2e-6f));

        const Vector3 from = unit3(), to = unit3();
        if (dot(from, to) > -0.99f) {
            EXPECT_TRUE(nearQ(Quat::rotation(from, to), glm::rotation(g(from), g(to)), 1e-5f));
        }

        // Matrix and quaternion agree; the quaternion of a matrix is the
        // original one up to sign.
        EXPECT_TRUE(nearM(Matrix3(a), glm::mat3_cast(g(a)), 1e-6f));
        const Quat back{Matrix3(a)};
        const Quat signedBack = dot(back, a) < 0 ? -back : back;
        EXPECT_TRUE(nearQ(signedBack, g(a), 1e-5f));
    }
}

TEST_F(VectormathVsGlm, SlerpTakesTheShorterArc) {
    for (int i = 0; i < kRounds; ++i) {
        const Quat a = unitQuat(), b = unitQuat();
        if (std::fabs(dot(a, b)) > 0.99f) continue;
        const float t = uniform(0.0f, 1.0f);
        // glm keeps the shorter arc by negating the end, we the start: the
        // same rotation with the opposite sign.
        const glm::quat expected = glm::slerp(g(a), g(b), t);
        EXPECT_TRUE(nearQ(slerp(t, a, b), dot(a, b) < 0 ? -expected : expected, 2e-5f)) << "t " << t;
        const Vector3 u = unit3(), w = unit3();
        if (dot(u, w) < 0.99f) {
            const Vector3 r = slerp(t, u, w);
            EXPECT_NEAR(length(r), 1.0f, 2e-5f);
            EXPECT_NEAR(dot(r, u), std::cos(t * std::acos(dot(u, w))), 2e-5f);
        }
    }
    // From a cosine of 0.999 the weights are linear and nothing is normalised.
    const Quat a = Quat::identity();
    const Quat b = normalize(Quat(0.02f, 0.0f, 0.0f, 1.0f));
    ASSERT_GE(dot(a, b), 0.999f);
    const Quat mid = slerp(0.25f, a, b);
    EXPECT_TRUE(nearQ(mid, glm::quat(0.75f + 0.25f * b.getW(), 0.25f * b.getX(), 0, 0), 1e-7f));
    // The negated end gives the same rotation.
    EXPECT_TRUE(nearQ(slerp(0.25f, -a, b), glm::quat(mid.getW(), mid.getX(), mid.getY(), mid.getZ()), 1e-7f));
    EXPECT_TRUE(nearQ(squad(0.0f, a, b, b, Quat::rotationX(1.0f)), g(a), 1e-6f));
    EXPECT_TRUE(nearQ(squad(1.0f, a, b, b, Quat::rotationX(1.0f)), glm::angleAxis(1.0f, glm::vec3(1, 0, 0)), 1e-5f));
}

TEST(Vectormath, ShortestArcOfOppositeVectorsIsAHalfTurn) {
    for (const Vector3& v : {Vector3::xAxis(), -Vector3::yAxis(), normalize(Vector3(1, -2, 3))}) {
        const Quat q = Quat::rotation(v, -v);
        EXPECT_NEAR(norm(q), 1.0f, 1e-5f);
        EXPECT_TRUE(near3(rotate(q, v), g(-v), 1e-5f));
    }
}

TEST(Vectormath, QuatFromMatrixPicksTheLargestComponent) {
    // A half turn about x: trace -1, the x candidate, positive.
    const Quat q{Matrix3::rotationX(3.14159265f)};
    EXPECT_GT(q.getX(), 0.99999f);
    EXPECT_NEAR(q.getW(), 0.0f, 1e-6f);
    const Quat y{Matrix3::rotationY(-3.14159265f)};
    EXPECT_GT(y.getY(), 0.99999f);
    const Quat z{Matrix3::rotationZ(3.14159265f)};
    EXPECT_GT(z.getZ(), 0.99999f);
    const Quat w{Matrix3::identity()};
    EXPECT_NEAR(w.getW(), 1.0f, 1e-6f);
    EXPECT_EQ(w.getX(), 0.0f);

    // The candidate chosen shows in the sign: its main component comes out
    // positive. Each of these is negated back.
    const Quat cases[] = {
        normalize(Quat(-0.8f, 0.4f, 0.3f, 0.2f)),   // x: nothing beats it
        normalize(Quat(0.1f, -0.8f, 0.5f, 0.3f)),   // y: m11 > m00, m22 below m11
        normalize(Quat(0.3f, 0.4f, -0.8f, 0.2f)),   // z: m22 beats both
        normalize(Quat(0.5f, 0.5f, 0.45f, -0.55f)),  // w: trace just above 0
    };
    for (const Quat& q : cases) {
        const Quat back{Matrix3(q)};
        EXPECT_TRUE(nearQ(back, g(-q), 2e-6f)) << q.getX() << " " << q.getY() << " " << q.getZ() << " " << q.getW();
    }
}

TEST_F(VectormathVsGlm, Matrix3AgainstGlm) {
    for (int i = 0; i < kRounds; ++i) {
        const Matrix3 a(v3(2), v3(2), v3(2)), b(v3(2), v3(2), v3(2));
        const Vector3 v = v3(), axis = unit3();
        const float angle = uniform(-6.0f, 6.0f);
        EXPECT_TRUE(nearM(a * b, g(a) * g(b), 1e-5f));
        EXPECT_TRUE(near3(a * v, g(a) * g(v), 1e-5f));
        EXPECT_TRUE(nearM(a + b, g(a) + g(b)));
        EXPECT_TRUE(nearM(a * 2.0f - b, g(a) * 2.0f - g(b), 1e-5f));
        EXPECT_TRUE(nearM(transpose(a), glm::transpose(g(a)), 0));
        EXPECT_NEAR(determinant(a), glm::determinant(g(a)), 1e-4f * std::fmax(1.0f, std::fabs(glm::determinant(g(a)))));
        if (std::fabs(determinant(a)) > 0.5f) {
            EXPECT_TRUE(nearM(inverse(a) * a, glm::mat3(1.0f), 1e-4f));
            EXPECT_TRUE(nearM(inverse(a), glm::inverse(g(a)), 1e-3f));
        }
        EXPECT_TRUE(nearM(outer(v, axis), glm::outerProduct(g(v), g(axis)), 1e-6f));
        EXPECT_TRUE(near3(rowMul(v, a), g(v) * g(a), 1e-5f));
        EXPECT_TRUE(near3(crossMatrix(axis) * v, glm::cross(g(axis), g(v)), 1e-5f));
        EXPECT_TRUE(nearM(crossMatrixMul(axis, a), g(crossMatrix(axis)) * g(a), 1e-5f));
        EXPECT_TRUE(nearM(appendScale(a, v), g(a) * g(Matrix3::scale(v)), 1e-5f));
        EXPECT_TRUE(nearM(prependScale(v, a), g(Matrix3::scale(v)) * g(a), 1e-5f));
        EXPECT_TRUE(nearM(Matrix3::rotation(angle, axis), glm::mat3(glm::rotate(glm::mat4(1.0f), angle, g(axis))), 2e-6f));
        EXPECT_TRUE(nearM(Matrix3::rotationX(angle), glm::mat3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(1, 0, 0))), 2e-6f));
        EXPECT_TRUE(nearM(Matrix3::rotationY(angle), glm::mat3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 1, 0))), 2e-6f));
        EXPECT_TRUE(nearM(Matrix3::rotationZ(angle), glm::mat3(glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0, 0, 1))), 2e-6f));
        const Vector3 xyz(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
        const glm::mat4 zyx = glm::rotate(glm::mat4(1.0f), xyz.getZ(), glm::vec3(0, 0, 1)) *
                              glm::rotate(glm::mat4(1.0f), xyz.getY(), glm::vec3(0, 1, 0)) *
                              glm::rotate(glm::mat4(1.0f), xyz.getX(), glm::vec3(1, 0, 0));
        EXPECT_TRUE(nearM(Matrix3::rotationZYX(xyz), glm::mat3(zyx), 2e-6f));
        EXPECT_TRUE(nearM(Matrix4::rotationZYX(xyz), zyx, 2e-6f));
    }
}

TEST_F(VectormathVsGlm, Matrix4AgainstGlm) {
    for (int i = 0; i < kRounds; ++i) {
        const Matrix4 a = wellConditioned4(), b = wellConditioned4();
        const Vector4 v = v4();
        const Vector3 d = v3();
        const Point3 p(v3());
        EXPECT_TRUE(nearM(a * b, g(a) * g(b), 1e-5f));
        EXPECT_TRUE(near4(a * v, g(a) * g(v), 1e-5f));
        EXPECT_TRUE(near4(a * d, g(a) * glm::vec4(g(d), 0.0f), 1e-5f));
        EXPECT_TRUE(near4(a * p, g(a) * glm::vec4(g(p), 1.0f), 1e-5f));
        EXPECT_TRUE(nearM(transpose(a), glm::transpose(g(a)), 0));
        const float det = glm::determinant(g(a));
        EXPECT_NEAR(determinant(a), det, 1e-5f * std::fabs(det));
        EXPECT_TRUE(nearM(inverse(a), glm::inverse(g(a)), 1e-5f));
        const Vector4 w = v4();
        EXPECT_TRUE(nearM(outer(v, w), glm::outerProduct(g(v), g(w)), 1e-6f));
        EXPECT_TRUE(nearM(appendScale(a, d), g(a) * glm::scale(glm::mat4(1.0f), g(d)), 1e-5f));
        EXPECT_TRUE(nearM(prependScale(d, a), glm::scale(glm::mat4(1.0f), g(d)) * g(a), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4::translation(d), glm::translate(glm::mat4(1.0f), g(d)), 0));
        EXPECT_TRUE(nearM(Matrix4::scale(d), glm::scale(glm::mat4(1.0f), g(d)), 0));

        // Affine and rigid inverses.
        const Quat q = unitQuat();
        const Matrix4 rigid(q, d);
        EXPECT_TRUE(nearM(rigid, glm::translate(glm::mat4(1.0f), g(d)) * glm::mat4_cast(g(q)), 1e-5f));
        EXPECT_TRUE(nearM(orthoInverse(rigid), glm::inverse(g(rigid)), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4::rotation(q), glm::mat4_cast(g(q)), 1e-6f));
        const Matrix4 affine(Matrix3(v3(1), v3(1), v3(1)) + Matrix3::scale(Vector3(3.0f)), d);
        EXPECT_TRUE(nearM(affineInverse(affine), glm::inverse(g(affine)), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4(affine.getUpper3x3(), affine.getTranslation()), g(affine), 0));

        // Camera matrices.
        const Point3 eye(v3()), target(v3());
        EXPECT_TRUE(nearM(Matrix4::lookAt(eye, target, Vector3::yAxis()),
                          glm::lookAt(g(eye), g(target), glm::vec3(0, 1, 0)), 1e-5f));
        const float fovy = uniform(0.3f, 2.5f), aspect = uniform(0.5f, 2.5f);
        const float n = uniform(0.05f, 2.0f), f = n + uniform(1.0f, 1000.0f);
        EXPECT_TRUE(nearM(Matrix4::perspective(fovy, aspect, n, f), glm::perspective(fovy, aspect, n, f), 1e-5f));
        const float l = uniform(-5, -1), r = uniform(1, 5), bt = uniform(-5, -1), t = uniform(1, 5);
        EXPECT_TRUE(nearM(Matrix4::frustum(l, r, bt, t, n, f), glm::frustum(l, r, bt, t, n, f), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4::orthographic(l, r, bt, t, n, f), glm::ortho(l, r, bt, t, n, f), 1e-5f));
    }
}

TEST_F(VectormathVsGlm, Transform3MatchesMatrix4) {
    for (int i = 0; i < kRounds; ++i) {
        const Transform3 a(Matrix3(v3(1), v3(1), v3(1)) + Matrix3::scale(Vector3(3.0f)), v3());
        const Transform3 b(unitQuat(), v3());
        const Vector3 v = v3();
        const Point3 p(v3());
        EXPECT_TRUE(nearM(Matrix4(a * b), g(Matrix4(a)) * g(Matrix4(b)), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4(a) * b, g(Matrix4(a)) * g(Matrix4(b)), 1e-5f));
        EXPECT_TRUE(near3(a * v, glm::vec3(g(Matrix4(a)) * glm::vec4(g(v), 0.0f)), 1e-5f));
        EXPECT_TRUE(near3(a * p, glm::vec3(g(Matrix4(a)) * glm::vec4(g(p), 1.0f)), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4(inverse(a)), glm::inverse(g(Matrix4(a))), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4(orthoInverse(b)), glm::inverse(g(Matrix4(b))), 1e-5f));
        EXPECT_TRUE(nearM(Matrix4(Transform3::rotationZYX(v)), g(Matrix4::rotationZYX(v)), 0));
        EXPECT_TRUE(nearM(Matrix4(appendScale(a, v)), g(appendScale(Matrix4(a), v)), 1e-6f));
        EXPECT_TRUE(nearM(Matrix4(prependScale(v, a)), g(prependScale(v, Matrix4(a))), 1e-6f));
    }
}

// The processor's own conversion (F16C), rounding to nearest even.
__attribute__((target("f16c"))) unsigned short hardwareHalf(float f) {
    return static_cast<unsigned short>(_cvtss_sh(f, 0));
}

// Half floats: every half back to float against glm, and floats of every
// magnitude (subnormal, normal, beyond 65504, ties) to half against the
// processor (glm rounds ties away from zero, IEEE to even).
TEST(Vectormath, HalfFloats) {
    for (unsigned h = 0; h < 0x10000u; ++h) {
        const unsigned short half = static_cast<unsigned short>(h);
        Vector4 v;
        const unsigned short four[4] = {half, half, half, half};
        loadHalfFloats(v, four);
        const float expected = glm::unpackHalf1x16(half);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(v.getX())) << h;
        else
            EXPECT_EQ(std::memcmp(&expected, &v[3], 4), 0) << h;
    }
    if (!__builtin_cpu_supports("f16c")) GTEST_SKIP() << "no F16C to compare with";
    std::mt19937 rng(16);
    for (int i = 0; i < 200000; ++i) {
        std::uint32_t bits = rng();
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isnan(f)) continue;
        unsigned short out[3];
        storeHalfFloats(Vector3(f, -f, f), out);
        EXPECT_EQ(out[0], hardwareHalf(f)) << f;
        EXPECT_EQ(out[1], hardwareHalf(-f)) << f;
    }
    const float edges[] = {0.0f, -0.0f, 1.0f, 65504.0f, 65519.0f, 65520.0f, 1e9f, 6.1035156e-05f, 5.9604645e-08f,
                           2.9802322e-08f, 2.9802326e-08f, 8.940697e-08f, 1.0009766f, 1.0004883f, 1.0014648f,
                           std::numeric_limits<float>::infinity()};
    for (float f : edges) {
        unsigned short out[3];
        storeHalfFloats(Vector3(f, -f, 0.0f), out);
        EXPECT_EQ(out[0], hardwareHalf(f)) << f;
        EXPECT_EQ(out[1], hardwareHalf(-f)) << f;
    }
    unsigned short nan[4];
    storeHalfFloats(Vector4(std::numeric_limits<float>::quiet_NaN()), nan);
    EXPECT_EQ(nan[0] & 0x7C00, 0x7C00);
    EXPECT_NE(nan[0] & 0x3FF, 0);

    float twelve[12];
    storeXYZArray(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9), Vector3(10, 11, 12), twelve);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(twelve[i], i + 1.0f);
    Vector3 a, b, c, d;
    loadXYZArray(a, b, c, d, twelve);
    EXPECT_EQ(d.getZ(), 12.0f);
    EXPECT_EQ(b.getX(), 4.0f);
}

TEST_F(VectormathVsGlm, RemainingOperations) {
    for (int i = 0; i < kRounds; ++i) {
        const Vector4 a = v4(), b = v4();
        EXPECT_TRUE(near4(recipPerElem(a), 1.0f / g(a), 1e-5f));
        EXPECT_TRUE(near4(rsqrtPerElem(absPerElem(a)), glm::inversesqrt(glm::abs(g(a))), 1e-5f));
        EXPECT_TRUE(near4(copySignPerElem(a, b), glm::abs(g(a)) * glm::sign(g(b)), 0));
        EXPECT_TRUE(near4(select(a, b, boolInVec(false)), g(a), 0));

        // Four-lane slerp of unit vectors against glm's quaternion slerp on
        // the same numbers (no turning round: keep the dot product positive).
        Vector4 u = normalize(a), w = normalize(b);
        if (dot(u, w) < 0) w = -w;
        if (dot(u, w) < 0.99f) {
            const float t = uniform(0.0f, 1.0f);
            const glm::quat gs = glm::slerp(glm::quat(u.getW(), u.getX(), u.getY(), u.getZ()),
                                            glm::quat(w.getW(), w.getX(), w.getY(), w.getZ()), t);
            EXPECT_TRUE(near4(slerp(t, u, w), glm::vec4(gs.x, gs.y, gs.z, gs.w), 2e-5f));
        }

        const Vector3 axis = unit3(), d = v3();
        const float angle = uniform(-6.0f, 6.0f);
        EXPECT_TRUE(nearM(Matrix4::rotation(angle, axis), glm::rotate(glm::mat4(1.0f), angle, g(axis)), 2e-6f));
        EXPECT_TRUE(nearM(Matrix4::rotationX(angle), glm::rotate(glm::mat4(1.0f), angle, glm::vec3(1, 0, 0)), 2e-6f));
        const Quat q = unitQuat();
        EXPECT_TRUE(nearM(Matrix4(Transform3::rotation(q)), glm::mat4_cast(g(q)), 1e-6f));
        EXPECT_TRUE(nearM(Matrix4(Transform3(q, d)), glm::translate(glm::mat4(1.0f), g(d)) * glm::mat4_cast(g(q)), 1e-5f));

        Matrix4 m = Matrix4::identity();
        m.setUpper3x3(Matrix3(q));
        m.setTranslation(d);
        EXPECT_TRUE(nearM(m, g(Matrix4(q, d)), 0));
        EXPECT_EQ(m.getElem(3, 3), 1.0f);
        Matrix3 r = Matrix3::identity();
        r.setRow(2, d);
        EXPECT_TRUE(near3(r.getRow(2), g(d), 0));
        EXPECT_EQ(r.getElem(1, 2), d.getY());
        EXPECT_TRUE(near3(Vector3(r[0]), glm::vec3(1, 0, d.getX()), 0));
    }
}

TEST(Vectormath, SingularInverseIsNotFinite) {
    const Matrix4 singular(Vector4(1, 2, 3, 4), Vector4(2, 4, 6, 8), Vector4(0, 0, 1, 0), Vector4::wAxis());
    EXPECT_EQ(determinant(singular), 0.0f);
    EXPECT_FALSE(std::isfinite(inverse(singular).getElem(0, 0)));
}

}  // namespace
