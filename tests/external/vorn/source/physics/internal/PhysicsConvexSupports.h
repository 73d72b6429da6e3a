#pragma once
// Support rows written for the tests straight from the shape definitions
// (capsule and cylinder along local Y), reading the shape from the per-side
// data pointer, so GJK can be checked apart from the shapes' own code.

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_Geometry.h"

namespace PhysicsTest {

using Physics::GJKSupportFunctions;
using Physics::Matrix4;
using Physics::PhysicsGeometry;
using Physics::Vector4;

struct ConvexSpec {
    enum Kind { Sphere, Box, Capsule, Cylinder } kind = Sphere;
    Vector4 half{0.5f, 0.5f, 0.5f, 0.0f};  // box half extents
    float radius = 0.5f;                    // sphere, capsule, cylinder
    float halfHeight = 0.5f;                // capsule segment, cylinder
};

inline Vector4 specSupport(const ConvexSpec& s, const Vector4& d) {
    const float x = d.getX(), y = d.getY(), z = d.getZ();
    auto sgn = [](float v, float h) { return v >= 0.0f ? h : -h; };
    switch (s.kind) {
    case ConvexSpec::Box:
        return Vector4(sgn(x, s.half.getX()), sgn(y, s.half.getY()), sgn(z, s.half.getZ()), 1.0f);
    case ConvexSpec::Cylinder: {
        const float xz = std::sqrt(x * x + z * z);
        if (xz <= 1e-12f) return Vector4(s.radius, sgn(y, s.halfHeight), 0.0f, 1.0f);
        return Vector4(x / xz * s.radius, sgn(y, s.halfHeight), z / xz * s.radius, 1.0f);
    }
    case ConvexSpec::Sphere:
    case ConvexSpec::Capsule: {
        const float len = std::sqrt(x * x + y * y + z * z);
        const float cy = s.kind == ConvexSpec::Capsule ? sgn(y, s.halfHeight) : 0.0f;
        if (len <= 1e-12f) return Vector4(s.radius, cy, 0.0f, 1.0f);
        return Vector4(x / len * s.radius, cy + y / len * s.radius, z / len * s.radius, 1.0f);
    }
    }
    return Vector4(0.0f, 0.0f, 0.0f, 1.0f);
}

inline void specBasic(Vector4* out, const Vector4* d, void* data, const PhysicsGeometry*) {
    *out = specSupport(*static_cast<const ConvexSpec*>(data), *d);
}
inline void specTransform(Vector4* out, const Vector4* d, const Matrix4* pose, void* data, const PhysicsGeometry*) {
    const Vector4 local(dot(pose->getCol0(), *d), dot(pose->getCol1(), *d), dot(pose->getCol2(), *d), 0.0f);
    *out = *pose * specSupport(*static_cast<const ConvexSpec*>(data), local);
}
inline void specGuess1(float* values, const Vector4* dirs, unsigned n, void* data, const PhysicsGeometry*) {
    for (unsigned i = 0; i < n; ++i) {
        Vector4 p = specSupport(*static_cast<const ConvexSpec*>(data), -dirs[i]);
        p.setW(0.0f);
        values[i] = dot(p, dirs[i]);
    }
}
inline int specGuess2(float* values, const Vector4* dirs, unsigned n, float& best, const Matrix4* pose, void* data,
                      const PhysicsGeometry* g) {
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < n; ++i) {
        Vector4 p;
        specTransform(&p, &dirs[i], pose, data, g);
        p.setW(0.0f);
        values[i] = dot(p, dirs[i]) - values[i];
        if (values[i] < best) best = values[i], index = static_cast<int>(i);
    }
    return index;
}

inline GJKSupportFunctions specFunctions() { return {specBasic, specTransform, specGuess1, specGuess2}; }

}  // namespace PhysicsTest
