#include "wind/VoWindSystemHelpers.h"

#include <gtest/gtest.h>

using namespace vorn;
using Vectormath::Aos::Point3;
using Vectormath::Aos::Vector3;

namespace {

// A wind that blows the same everywhere, remembering how it was asked.
class ConstantWind : public VoWindInterface {
public:
    ConstantWind(Vector3 full, Vector3 simple) : m_full(full), m_simple(simple) {}
    Vector3 getMaxWind() const override { return m_full; }
    Vector3 getWindAtPoint(const Point3& point, float weight) const override {
        lastPoint = point;
        lastWeight = weight;
        return m_full;
    }
    Vector3 getWindAtPointSimple(const Point3& point) const override {
        lastPoint = point;
        return m_simple;
    }
    Vector3 getRotationalWindAtPoint(const Point3&) const override { return Vector3(0.0f); }
    float getWindScaleAtPoint(const Point3&) const override { return 1.0f; }

    mutable Point3 lastPoint{0.0f};
    mutable float lastWeight = -1.0f;

private:
    Vector3 m_full, m_simple;
};

void expectVector(const Vector3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.getX(), x);
    EXPECT_FLOAT_EQ(v.getY(), y);
    EXPECT_FLOAT_EQ(v.getZ(), z);
}

}  // namespace

TEST(VoWindSystemHelpers, ForceGrowsWithTheSquareAndKeepsTheDirection) {
    ConstantWind wind(Vector3(2, -3, 0), Vector3(0.0f));
    expectVector(VoWindSystemHelpers::getWindForceAtPoint(wind, Point3(1, 2, 3), 0.5f), 2, -4.5f, 0);
    EXPECT_FLOAT_EQ(wind.lastWeight, 1.0f);
    EXPECT_FLOAT_EQ(wind.lastPoint.getZ(), 3.0f);
    ConstantWind calm(Vector3(0.0f), Vector3(0.0f));
    expectVector(VoWindSystemHelpers::getWindForceAtPoint(calm, Point3(0.0f), 10.0f), 0, 0, 0);
}

TEST(VoWindSystemHelpers, SimpleForceUsesTheWindRelativeToTheBody) {
    ConstantWind wind(Vector3(100, 100, 100), Vector3(4, 0, -1));
    // Relative wind (4,0,-1) - (1,2,1) = (3,-2,-2); drag 2.
    expectVector(VoWindSystemHelpers::getWindForceAtPointSimple(wind, Point3(5, 6, 7), Vector3(1, 2, 1), 2.0f), 18,
                 -8, -8);
    EXPECT_FLOAT_EQ(wind.lastPoint.getX(), 5.0f);
    // A body moving with the wind feels none.
    expectVector(VoWindSystemHelpers::getWindForceAtPointSimple(wind, Point3(0.0f), Vector3(4, 0, -1), 2.0f), 0, 0, 0);
}
