#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "TestSupport/Tools.h"
#include "graphics/VoDebugRenderingInterface.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_Shapes.h"
#include "physics/internal/Physics_World.h"

using namespace Physics;

namespace {

// Rows preset the way the solver presets them before building.
struct Rows {
    explicit Rows(std::size_t perFamily = 16) {
        for (auto& family : storage) family.resize(perFamily);
        for (int f = 0; f < JacobianInfo::kFamilyCount; ++f) info.m_rows[f].m_next = storage[f].data();
        info.m_inverseTimeStep = 60.0f;
        info.m_defaultErp = 0.2f;
        info.m_allowedPenetration = 0.01f;
        info.m_staticSlot = 9;
        info.m_materialMixCache = &cache;
    }
    JacobianEntry* row(int family, std::size_t i) { return &storage[family][i]; }
    std::size_t used(int family) const {
        return static_cast<std::size_t>(info.m_rows[family].m_next - storage[family].data());
    }
    std::vector<JacobianEntry> storage[JacobianInfo::kFamilyCount];
    PhysicsMixMaterial cache;
    JacobianInfo info;
};

struct Bodies {
    Bodies() : world(nullptr, nullptr), a(&world), b(&world) {
        a.m_comMatrix.setCol3(Vector4(0.0f, 1.0f, 0.0f, 1.0f));
        b.m_comMatrix.setCol3(Vector4(0.0f, -1.0f, 0.0f, 1.0f));
    }
    PhysicsWorld world;
    PhysicsRigidBody a;
    PhysicsRigidBody b;
};

void expectNear(const Vector4& v, float x, float y, float z, float tolerance = 1e-5f) {
    EXPECT_NEAR(v.getX(), x, tolerance);
    EXPECT_NEAR(v.getY(), y, tolerance);
    EXPECT_NEAR(v.getZ(), z, tolerance);
}

float tolerance(double expected) { return static_cast<float>(2e-4 * std::fmax(1.0, std::fabs(expected))); }

}  // namespace

TEST(PhysicsContact, FreshAndResetContactsHoldNothing) {
    PhysicsContact c;
    EXPECT_EQ(c.m_type, 1u);
    EXPECT_EQ(c.m_constraintFlags, PhysicsConstraint::kIsContact | PhysicsConstraint::kDebugDraw);
    EXPECT_EQ(c.m_slotA, -1);
    EXPECT_EQ(c.m_slotB, -1);
    EXPECT_EQ(c.m_maxImpulse, 0.0f);
    EXPECT_EQ(c.m_bodyA, nullptr);

    Bodies bodies;
    PhysicsContact other;
    c.m_bodyA = &bodies.a;
    c.m_slotA = 3;
    c.m_rowCount = 4;
    c.m_nextInIsland = &other;
    c.m_contactFlags = PhysicsContact::kSwapped | PhysicsContact::kHard | PhysicsContact::kLastOfPair;
    c.m_depth = 1.0f;
    c.m_maxImpulse = 5.0f;
    c.reset(false);  // keeps the bodies and slots
    EXPECT_EQ(c.m_bodyA, &bodies.a);
    EXPECT_EQ(c.m_slotA, 3);
    EXPECT_EQ(c.m_rowCount, 0u);
    EXPECT_EQ(c.m_nextInIsland, nullptr);
    EXPECT_EQ(c.m_contactFlags, PhysicsContact::kSwapped | PhysicsContact::kHard);
    EXPECT_EQ(c.m_depth, 0.0f);
    EXPECT_EQ(c.m_maxImpulse, 0.0f);
    c.reset(true);
    EXPECT_EQ(c.m_bodyA, nullptr);
    EXPECT_EQ(c.m_slotA, -1);
}

// Random contacts against the rows an independent NumPy model computes.
TEST(PhysicsContact, RowsMatchTheNumPyModel) {
    char dir[] = "/tmp/contact-rows-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/cases.txt";
    bool ok = false;
    testsupport::RunCommand("/usr/bin/python3 '" TZ_SOURCE_DIR
                            "/tests/external/vorn/source/physics/internal/contact_rows.py' '" +
                                file + "'",
                            &ok);
    ASSERT_TRUE(ok) << "the NumPy model did not run";
    std::ifstream in(file);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<double> v;
        double x;
        while (s >> x) v.push_back(x);
        ASSERT_EQ(v.size(), 42u + 12u + 3u + 36u + 1u);
        const auto vec = [&](std::size_t i, float w) {
            return Vector4(float(v[i]), float(v[i + 1]), float(v[i + 2]), w);
        };
        SCOPED_TRACE(++cases);
        const bool twoBody = v[0] != 0.0;
        Bodies bodies;
        bodies.a.m_comMatrix.setCol3(vec(1, 1.0f));
        bodies.b.m_comMatrix.setCol3(vec(4, 1.0f));
        PhysicsContact c;
        c.m_bodyA = &bodies.a;
        c.m_bodyB = twoBody ? &bodies.b : nullptr;
        c.m_slotA = 0;
        c.m_slotB = twoBody ? 1 : -1;
        c.m_point = vec(7, 1.0f);
        c.m_normal = vec(10, 0.0f);
        c.m_depth = float(v[13]);
        bodies.a.m_linearVelocity = vec(14, 0.0f);
        bodies.a.m_angularVelocity = vec(17, 0.0f);
        bodies.b.m_linearVelocity = vec(20, 0.0f);
        bodies.b.m_angularVelocity = vec(23, 0.0f);
        c.m_contactFlags = PhysicsContact::kLastOfPair | (v[26] != 0.0 ? PhysicsContact::kHard : 0);
        PhysicsMaterial m;
        m.restitution = float(v[27]);
        m.friction = float(v[28]);
        m.cfm = float(v[29]);
        m.correctionVel = float(v[30]);
        m.minBounceVel = float(v[31]);
        m.minSoftK = float(v[32]);
        m.minSoftS = float(v[33]);
        m.maxSoftK = float(v[34]);
        m.maxSoftS = float(v[35]);
        m.speedForMaxSoftness = float(v[36]);
        c.m_materialA = c.m_materialB = &m;
        Rows rows;
        rows.info.m_inverseTimeStep = float(v[37]);
        rows.info.m_defaultErp = float(v[38]);
        rows.info.m_allowedPenetration = float(v[39]);
        rows.info.m_massScale = float(v[40]);
        c.m_maxImpulse = float(v[41]);
        if (twoBody)
            c.setJacobian2BodyInfo(&rows.info);
        else
            c.setJacobian1BodyInfo(&rows.info);

        const int normalFamily = twoBody ? JacobianInfo::kTwoBodyNormal : JacobianInfo::kOneBodyNormal;
        const int frictionFamily = twoBody ? JacobianInfo::kTwoBodyFriction : JacobianInfo::kOneBodyFriction;
        ASSERT_EQ(rows.used(normalFamily), 1u);
        ASSERT_EQ(rows.used(frictionFamily), 3u);
        const JacobianEntry* n = rows.row(normalFamily, 0);
        const Vector4* got[4] = {&n->m_linearA, &n->m_angularA, &n->m_linearB, &n->m_angularB};
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(got[k / 3]->getElem(k % 3), v[42 + k], tolerance(v[42 + k])) << k;
        EXPECT_NEAR(n->m_rhs, v[54], tolerance(v[54]));
        EXPECT_NEAR(n->m_cfm, v[55] < 0 ? 0.0 : v[55], tolerance(v[55]));  // preset 0 stays when not soft
        if (v[56] >= FLT_MAX)
            EXPECT_EQ(n->m_upperLimit, FLT_MAX);
        else
            EXPECT_NEAR(n->m_upperLimit, v[56], tolerance(v[56]) * 10);
        EXPECT_EQ(n->m_lowerLimit, 0.0f);
        for (int r = 0; r < 3; ++r) {
            const JacobianEntry* f = rows.row(frictionFamily, std::size_t(r));
            const Vector4* fj[4] = {&f->m_linearA, &f->m_angularA, &f->m_linearB, &f->m_angularB};
            for (int k = 0; k < 12; ++k) {
                const double e = v[57 + 12 * r + k];
                EXPECT_NEAR(fj[k / 3]->getElem(k % 3), e, tolerance(e)) << "friction row " << r << " " << k;
            }
            EXPECT_NEAR(f->m_upperLimit, v[93], 1e-5);
            EXPECT_NEAR(f->m_lowerLimit, -v[93], 1e-5);
            EXPECT_EQ(f->m_frictionNormalImpulse, &n->m_accumulatedImpulse);
            EXPECT_EQ(f->m_velocitySlotA, 0);
        }
    }
    EXPECT_EQ(cases, 400);
    std::remove(file.c_str());
    rmdir(dir);
}

// The listed cases of bias, restitution, softness and impulse limits.
TEST(PhysicsContact, BiasRestitutionSoftnessAndLimits) {
    struct Case {
        const char* name;
        bool hard;
        float depth;
        float approach;  // speed of A towards B along the normal
        float restitution, minBounceVel, correctionVel;
        float softK, softS;  // min and max alike
        float maxImpulse;
        bool safeForFeedback;
        float rhs, upper;
    };
    const float deepBias = 0.2f * 60.0f * 0.49f;  // 5.88
    const Case cases[] = {
        {"hard deep contact, capped", true, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, FLT_MAX, false, 1.0f, FLT_MAX},
        {"hard deep contact under the cap", true, 0.5f, 0.0f, 0.0f, 0.0f, 10.0f, 0, 0, FLT_MAX, false, deepBias,
         FLT_MAX},
        {"soft with zero values is hard without the cap", false, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, FLT_MAX, false,
         deepBias, FLT_MAX},
        {"within the allowed penetration", true, 0.005f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, FLT_MAX, false, 0.0f,
         FLT_MAX},
        {"bounces at 3", true, 0.0f, 3.0f, 0.5f, 1.0f, 1.0f, 0, 0, FLT_MAX, false, 1.5f, FLT_MAX},
        {"no bounce at 0.9", true, 0.0f, 0.9f, 0.5f, 1.0f, 1.0f, 0, 0, FLT_MAX, false, 0.0f, FLT_MAX},
        {"negative bounce speed turns restitution off", true, 0.0f, 3.0f, 0.5f, -1.0f, 1.0f, 0, 0, FLT_MAX, false,
         0.0f, FLT_MAX},
        {"bias above the bounce wins", true, 0.5f, 1.2f, 0.5f, 1.0f, 10.0f, 0, 0, FLT_MAX, false, deepBias, FLT_MAX},
        {"impulse limit", true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, 2.0f, false, 0.0f, 2.0f * 60.0f * 2.0f},
        {"made safe for feedback", true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, FLT_MAX, true, 0.0f, 0.0f},
        {"huge limit does not overflow", true, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 0, FLT_MAX / 2, false, 0.0f,
         FLT_MAX},
        {"soft values overflowing fall back to hard", false, 0.5f, 0.0f, 0.0f, 0.0f, 10.0f, FLT_MAX, FLT_MAX,
         FLT_MAX, false, deepBias, FLT_MAX},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (const bool twoBody : {true, false}) {
            Bodies bodies;
            PhysicsContact c;
            c.m_bodyA = &bodies.a;
            c.m_bodyB = twoBody ? &bodies.b : nullptr;
            c.m_slotA = 0;
            c.m_slotB = twoBody ? 1 : -1;
            c.m_point = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
            c.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
            c.m_depth = k.depth;
            c.m_maxImpulse = k.maxImpulse;
            c.m_contactFlags = k.hard ? PhysicsContact::kHard : 0;
            if (k.safeForFeedback) c.makeSafeForFeedback();
            bodies.a.m_linearVelocity = Vector4(0.0f, -k.approach, 0.0f, 0.0f);
            PhysicsMaterial m;
            m.restitution = k.restitution;
            m.minBounceVel = k.minBounceVel;
            m.correctionVel = k.correctionVel;
            m.minSoftK = m.maxSoftK = k.softK;
            m.minSoftS = m.maxSoftS = k.softS;
            m.speedForMaxSoftness = 1.0f;
            c.m_materialA = c.m_materialB = &m;
            Rows rows;
            rows.info.m_massScale = 2.0f;  // the largest soft values overflow
            if (twoBody)
                c.setJacobian2BodyInfo(&rows.info);
            else
                c.setJacobian1BodyInfo(&rows.info);
            const JacobianEntry* row = rows.row(twoBody ? JacobianInfo::kTwoBodyNormal : JacobianInfo::kOneBodyNormal, 0);
            EXPECT_NEAR(row->m_rhs, k.rhs, 1e-4f) << twoBody;
            EXPECT_FLOAT_EQ(row->m_upperLimit, k.upper) << twoBody;
            EXPECT_TRUE(std::isfinite(row->m_rhs) && std::isfinite(row->m_cfm));
        }
    }
}

// Three contacts of one pair, then one of another: normal rows share a
// group per pair and friction comes once per pair from the last contact.
TEST(PhysicsContact, PairsGroupTheirRowsAndShareOneFrictionSet) {
    Bodies bodies;
    PhysicsRigidBody third(&bodies.world);
    PhysicsMaterial m;
    m.friction = 0.8f;
    PhysicsContact contacts[4];
    const Vector4 points[4] = {Vector4(1, 0, 0, 1), Vector4(-1, 0, 0, 1), Vector4(0, 0, 1, 1), Vector4(0, 0, 0, 1)};
    for (int i = 0; i < 4; ++i) {
        PhysicsContact& c = contacts[i];
        c.m_bodyA = &bodies.a;
        c.m_bodyB = i < 3 ? &bodies.b : &third;
        c.m_slotA = 0;
        c.m_slotB = i < 3 ? 1 : 2;
        c.m_point = points[i];
        c.m_normal = Vector4(0, 1, 0, 0);
        c.m_materialA = c.m_materialB = &m;
        c.m_maxImpulse = FLT_MAX;
        c.m_phantomMode = i == 3 ? PhysicsContact::kPhantomA : 0;
    }
    contacts[2].m_contactFlags = contacts[3].m_contactFlags = PhysicsContact::kLastOfPair;
    Rows rows;
    for (PhysicsContact& c : contacts) c.setJacobian2BodyInfo(&rows.info);

    EXPECT_EQ(rows.used(JacobianInfo::kTwoBodyNormal), 4u);
    EXPECT_EQ(rows.info.m_normalRowCount, 4u);
    EXPECT_EQ(rows.row(JacobianInfo::kTwoBodyNormal, 0)->m_groupCount, 3u);
    EXPECT_EQ(rows.row(JacobianInfo::kTwoBodyNormal, 3)->m_groupCount, 1u);
    ASSERT_EQ(rows.used(JacobianInfo::kTwoBodyFriction), 6u);
    EXPECT_EQ(rows.row(JacobianInfo::kTwoBodyFriction, 0)->m_groupCount, 3u);
    EXPECT_EQ(rows.row(JacobianInfo::kTwoBodyFriction, 3)->m_groupCount, 3u);

    // The first set is built at the averaged point (0, 0, 1/3) about the averaged normal.
    const JacobianEntry* f = rows.row(JacobianInfo::kTwoBodyFriction, 0);
    expectNear(f->m_angularA, 0, 1, 0);
    expectNear(f->m_angularB, 0, -1, 0);
    const JacobianEntry* t1 = rows.row(JacobianInfo::kTwoBodyFriction, 1);
    expectNear(t1->m_linearA, 0, 0, 1);    // normalise((1,0,0) x (0,1,0))
    expectNear(t1->m_angularA, -1, 0, 0);  // (0,-1,1/3) x (0,0,1)
    EXPECT_FLOAT_EQ(t1->m_upperLimit, 0.8f);
    EXPECT_EQ(t1->m_frictionNormalImpulse, &rows.row(JacobianInfo::kTwoBodyNormal, 2)->m_accumulatedImpulse);
    // A phantom side pushes without friction, and its mass slot is the static one.
    const JacobianEntry* phantomRow = rows.row(JacobianInfo::kTwoBodyFriction, 4);
    EXPECT_EQ(phantomRow->m_upperLimit, 0.0f);
    EXPECT_EQ(phantomRow->m_massSlotB, 9);
    EXPECT_EQ(phantomRow->m_massSlotA, 0);
    EXPECT_EQ(rows.info.m_pairContactCount, 0u);
}

TEST(PhysicsContact, PhantomModes) {
    struct Case {
        const char* name;
        bool phantomBodyA, phantomBodyB, fixedB, phantomFixedB;
        std::uint8_t mode;
    };
    const Case cases[] = {
        {"no marks", false, false, false, false, 0},
        {"phantom body on a fixed object", true, false, true, false, 0},
        {"phantom body against a body", true, false, false, false, PhysicsContact::kPhantomA},
        {"body against a phantom body", false, true, false, false, PhysicsContact::kPhantomB},
        {"two phantom marks", true, true, false, false, 0},
        {"phantom fixed object", false, false, true, true, PhysicsContact::kPhantomIgnored},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bodies bodies;
        PhysicsFixedObject fixed;
        fixed.m_phantom = k.phantomFixedB;
        PhysicsGeometry_Init init;
        PhysicsGeometry_Sphere ga(&init, 1.0f), gb(&init, 1.0f);
        ga.m_rigidBody = &bodies.a;
        bodies.a.m_phantom = k.phantomBodyA;
        bodies.b.m_phantom = k.phantomBodyB;
        PhysicsContact c;
        c.m_bodyA = &bodies.a;
        c.m_geometryA = &ga;
        c.m_geometryB = &gb;
        if (k.fixedB)
            gb.m_fixedObject = &fixed;
        else
            c.m_bodyB = &bodies.b;
        c.phantomCheck();
        EXPECT_EQ(c.m_phantomMode, k.mode);
    }
}

TEST(PhysicsContact, OneBodyFrictionKeepsBodiesFromClimbingWallsAndGrowsWithSpeed) {
    for (const float nx : {1.0f, -1.0f}) {
        Bodies bodies;
        bodies.a.m_noWallClimb = true;
        PhysicsMaterial m;
        m.friction = 0.5f;
        PhysicsContact c;
        c.m_bodyA = &bodies.a;
        c.m_slotA = 0;
        c.m_point = Vector4(0, 1, 0, 1);
        c.m_normal = Vector4(nx, 0, 0, 0);
        c.m_materialA = &m;  // the static side has no material
        c.m_contactFlags = PhysicsContact::kLastOfPair;
        Rows rows;
        c.setJacobian1BodyInfo(&rows.info);
        const JacobianEntry* f2 = rows.row(JacobianInfo::kOneBodyFriction, 2);
        const float t2y = f2->m_linearA.getY();
        ASSERT_NE(t2y, 0.0f);
        const float f = rows.row(JacobianInfo::kOneBodyFriction, 1)->m_upperLimit;
        if (t2y >= 0.0f) {
            EXPECT_FLOAT_EQ(f2->m_lowerLimit, -2.0f * f);
            EXPECT_EQ(f2->m_upperLimit, 0.0f);
        } else {
            EXPECT_EQ(f2->m_lowerLimit, 0.0f);
            EXPECT_FLOAT_EQ(f2->m_upperLimit, 2.0f * f);
        }
        // Against a default material the friction is the geometric mean.
        EXPECT_NEAR(f, std::sqrt(0.5f * PhysicsMaterial().friction), 1e-5f);
    }

    Bodies bodies;
    PhysicsMaterial m;
    m.friction = 0.5f;
    m.dynamicScale = 2.0f;
    m.dynamicThreshold = 0.5f;
    PhysicsContact c;
    c.m_bodyA = &bodies.a;
    c.m_slotA = 0;
    c.m_point = *bodies.a.m_position;
    c.m_normal = Vector4(0, 1, 0, 0);
    c.m_materialA = c.m_materialB = &m;
    c.m_contactFlags = PhysicsContact::kLastOfPair;
    bodies.a.m_linearVelocity = Vector4(0, -2, 0, 0);  // (vn * threshold)^2 = 1
    Rows rows;
    c.setJacobian1BodyInfo(&rows.info);
    EXPECT_FLOAT_EQ(rows.row(JacobianInfo::kOneBodyFriction, 1)->m_upperLimit, 1.0f);
    EXPECT_EQ(rows.row(JacobianInfo::kOneBodyFriction, 2)->m_lowerLimit, -1.0f);  // not a wall
}

// The rows are right when one projected impulse on them stops a falling
// sphere resting slightly inside a plane, without pulling it down.
TEST(PhysicsContact, OneProjectedImpulseStopsAFallingSphere) {
    Bodies bodies;
    PhysicsRigidBody& sphere = bodies.a;
    const float radius = 0.5f, mass = 2.0f;
    sphere.m_mass = mass;
    sphere.m_inverseMass = 1.0f / mass;
    sphere.m_comMatrix.setCol3(Vector4(0.0f, radius - 0.02f, 0.0f, 1.0f));
    sphere.m_linearVelocity = Vector4(0.3f, -4.0f, 0.0f, 0.0f);
    sphere.m_angularVelocity = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    PhysicsMaterial m;
    m.cfm = 0.0f;
    PhysicsContact c;
    c.m_bodyA = &sphere;
    c.m_slotA = 0;
    c.m_point = Vector4(0.0f, -0.02f, 0.0f, 1.0f);
    c.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    c.m_depth = 0.02f;
    c.m_maxImpulse = FLT_MAX;
    c.m_materialA = c.m_materialB = &m;
    c.m_contactFlags = PhysicsContact::kHard;
    Rows rows;
    rows.info.m_massScale = sphere.m_inverseMass;
    c.setJacobian1BodyInfo(&rows.info);
    const JacobianEntry& row = *rows.row(JacobianInfo::kOneBodyNormal, 0);

    // One projected Gauss-Seidel step on the row (solid sphere inertia).
    const float invInertia = 1.0f / (0.4f * mass * radius * radius);
    const Vector4 v = sphere.m_linearVelocity, w = sphere.m_angularVelocity;
    const float jv = dot(row.m_linearA, v) + dot(row.m_angularA, w);
    const float k = sphere.m_inverseMass * dot(row.m_linearA, row.m_linearA) +
                    invInertia * dot(row.m_angularA, row.m_angularA) + row.m_cfm;
    const float lambda = std::fmax(row.m_lowerLimit, std::fmin(row.m_upperLimit, (row.m_rhs - jv) / k));
    const Vector4 v2 = v + row.m_linearA * (sphere.m_inverseMass * lambda);
    const Vector4 w2 = w + row.m_angularA * (invInertia * lambda);

    EXPECT_GT(lambda, 0.0f);
    const float bias = 0.2f * 60.0f * (0.02f - 0.01f);
    EXPECT_NEAR(dot(row.m_linearA, v2) + dot(row.m_angularA, w2), bias, 1e-5f);
    EXPECT_GE(v2.getY(), 0.0f);   // no longer falling
    EXPECT_LE(v2.getY(), bias + 1e-5f);  // and pushed out no faster than the bias
    EXPECT_FLOAT_EQ(v2.getX(), 0.3f);   // the normal row leaves the tangent alone

    // Moving apart already: the projection clamps the impulse at zero.
    sphere.m_linearVelocity = Vector4(0.0f, 3.0f, 0.0f, 0.0f);
    Rows again;
    c.setJacobian1BodyInfo(&again.info);
    const JacobianEntry& apart = *again.row(JacobianInfo::kOneBodyNormal, 0);
    const float lambda2 = std::fmax(apart.m_lowerLimit, (apart.m_rhs - dot(apart.m_linearA, sphere.m_linearVelocity)) /
                                                             (sphere.m_inverseMass + apart.m_cfm));
    EXPECT_EQ(lambda2, 0.0f);
}

namespace {

struct RecordingRenderer : vorn::VoDebugRenderingInterface {
    void drawLines(const float* points, unsigned int count, const std::uint32_t* colours, std::uint32_t flags) override {
        for (unsigned i = 0; i < count; ++i) {
            lines.push_back({std::vector<float>(points + 6 * i, points + 6 * i + 6), colours[i], flags});
        }
    }
    void drawTriangles(const float*, unsigned int, const std::uint32_t*, std::uint32_t) override {}
    struct Line {
        std::vector<float> points;
        std::uint32_t colour;
        std::uint32_t flags;
    };
    std::vector<Line> lines;
};

}  // namespace

TEST(PhysicsContact, RenderDrawsDepthThenNormalWhenCloseAndEnabled) {
    Bodies bodies;
    RecordingRenderer renderer;
    PhysicsContact c;
    c.m_bodyA = &bodies.a;
    c.m_point = Vector4(1.0f, 2.0f, 3.0f, 1.0f);
    c.m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    c.m_depth = 0.5f;
    const Vector4 eye(1.0f, 2.0f, 13.0f, 1.0f);
    c.render(0xFF00FF00u, eye, 20.0f, nullptr);  // no interface: nothing, no crash
    bodies.world.m_renderer.m_interface = &renderer;
    c.render(0xFF00FF00u, eye, 9.9f, nullptr);  // too far
    EXPECT_TRUE(renderer.lines.empty());

    Matrix4 shift = Matrix4::identity();
    shift.setCol3(Vector4(10.0f, 0.0f, 0.0f, 1.0f));
    c.render(0xFF00FF00u, eye, 10.0f, &shift);
    ASSERT_EQ(renderer.lines.size(), 2u);
    EXPECT_EQ(renderer.lines[0].points, (std::vector<float>{11, 2, 3, 11, 2.5f, 3}));
    EXPECT_EQ(renderer.lines[0].colour, 0xFF00FF00u);
    EXPECT_EQ(renderer.lines[1].points, (std::vector<float>{11, 2.5f, 3, 11, 3.5f, 3}));
    EXPECT_EQ(renderer.lines[1].colour, 0xFF000000u);
    EXPECT_EQ(renderer.lines[1].flags, 0u);

    c.m_constraintFlags &= static_cast<std::uint8_t>(~PhysicsConstraint::kDebugDraw);
    c.render(0xFF00FF00u, eye, 10.0f, nullptr);
    EXPECT_EQ(renderer.lines.size(), 2u);
}
