// Contacts as solver rows: one unilateral normal row per contact and three
// friction rows per body pair, built from the pair's averaged contact.

#include <cfloat>
#include <cmath>

#include "graphics/VoDebugRenderingInterface.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Geometry.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

namespace {

Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

// Reciprocal square root refined by one Newton step; a zero vector has length 0.
float length3(const Vector4& v) {
    const float sq = dot3(v, v);
    if (!(sq > 0.0f)) return 0.0f;
    float r = 1.0f / std::sqrt(sq);
    r = r * (1.5f - 0.5f * sq * r * r);
    return sq * r;
}

Vector4 direction(Vector4 v) {
    v.setW(0.0f);
    return v;
}

// Stands in for a side without a material (no manager, or an empty one).
const PhysicsMaterial s_defaultMaterial{};

PhysicsMaterial mixedMaterial(const PhysicsContact& c, JacobianInfo* info) {
    const PhysicsMaterial* a = c.m_materialA != nullptr ? c.m_materialA : &s_defaultMaterial;
    const PhysicsMaterial* b = c.m_materialB != nullptr ? c.m_materialB : &s_defaultMaterial;
    PhysicsMixMaterial local;
    auto* cache = static_cast<PhysicsMixMaterial*>(info->m_materialMixCache);
    return *PhysicsMaterialManager::mixMaterialsCached(a, b, cache != nullptr ? cache : &local);
}

// Takes the next row of a family, opening a new group unless the group head
// already serves the same slots. The head always carries its group's count.
JacobianEntry* takeRow(JacobianRowCursor& cursor, bool sameGroup) {
    if (cursor.m_groupHead == nullptr || !sameGroup) {
        cursor.m_groupCount = 0;
        cursor.m_groupHead = cursor.m_next;
    }
    JacobianEntry* row = cursor.m_next++;
    ++cursor.m_groupCount;
    cursor.m_groupHead->m_groupCount = cursor.m_groupCount;
    return row;
}

bool sameTwoBodyGroup(const JacobianRowCursor& cursor, std::int32_t slotA, std::int32_t slotB) {
    return cursor.m_groupHead != nullptr && cursor.m_groupHead->m_velocitySlotA == slotA &&
           cursor.m_groupHead->m_velocitySlotB == slotB;
}

bool sameOneBodyGroup(const JacobianRowCursor& cursor, std::int32_t slotA) {
    return cursor.m_groupHead != nullptr && cursor.m_groupHead->m_velocitySlotA == slotA;
}

bool scalesInertia(const PhysicsRigidBody* body, const PhysicsGeometry* otherGeometry, float normalY) {
    return body != nullptr && body->m_scaleInertiaOnMarkedGeometry && otherGeometry != nullptr &&
           otherGeometry->flag(PhysicsGeometry::kReducedImpulseCollisions) &&
           std::fabs(normalY) < s_maxNormalYForInertiaScale;
}

struct Softness {
    float erp;
    float cfm;
};

Softness softness(const PhysicsContact& c, const PhysicsMaterial& m, const JacobianInfo& info, float speed) {
    const Softness hard{info.m_defaultErp, m.cfm};
    if (c.m_contactFlags & PhysicsContact::kHard) return hard;
    float k, s;
    if (speed >= m.speedForMaxSoftness) {
        k = m.maxSoftK;
        s = m.maxSoftS;
    } else {
        const float t = speed / m.speedForMaxSoftness;
        k = m.minSoftK + (m.maxSoftK - m.minSoftK) * t;
        s = m.minSoftS + (m.maxSoftS - m.minSoftS) * t;
    }
    k *= info.m_massScale;
    s *= info.m_massScale;
    // Values that overflow (or are not numbers) fall back to the hard ones.
    if (!(k < FLT_MAX) || !(s < FLT_MAX) || (k == 0.0f && s == 0.0f)) return hard;
    const float x = k / info.m_inverseTimeStep;
    const float sum = s + x;
    if (!(sum > 0.0f) || !std::isfinite(x)) return hard;
    return {x / sum, 1.0f / sum};
}

float upperLimit(float maxImpulse, const JacobianInfo& info) {
    if (maxImpulse == FLT_MAX) return FLT_MAX;
    const float limit = maxImpulse * info.m_inverseTimeStep;
    if (!(limit < FLT_MAX)) return FLT_MAX;
    const float scaled = limit * info.m_massScale;
    return scaled < FLT_MAX ? scaled : FLT_MAX;
}

// The pair's averaged contact, closing the accumulator.
struct PairAverage {
    Vector4 point;
    Vector4 normal;
    Vector4 tangent1;
    Vector4 tangent2;
    float friction;
    bool steep;
};

PairAverage averagePair(JacobianInfo* info) {
    PairAverage avg;
    const float count = static_cast<float>(info->m_pairContactCount != 0 ? info->m_pairContactCount : 1);
    avg.point = info->m_pairPointSum / count;
    avg.friction = info->m_pairFrictionSum / count;
    const Vector4 sum = direction(info->m_pairNormalSum);
    const float len = length3(sum);
    avg.normal = len > 0.0001f ? sum / len : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    avg.steep = !(std::fabs(avg.normal.getY()) > 0.707f);
    const Vector4 axis = avg.steep ? Vector4(0.0f, 1.0f, 0.0f, 0.0f) : Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    const Vector4 t = cross3(axis, avg.normal);
    const float tl = length3(t);
    avg.tangent1 = tl > 0.0f ? t / tl : Vector4(0.0f);
    avg.tangent2 = cross3(avg.tangent1, avg.normal);
    info->m_pairPointSum = Vector4(0.0f);
    info->m_pairNormalSum = Vector4(0.0f);
    info->m_pairFrictionSum = 0.0f;
    info->m_pairContactCount = 0;
    return avg;
}

void setSlots(JacobianEntry* row, std::int32_t velocityA, std::int32_t velocityB, std::int32_t massA,
              std::int32_t massB) {
    row->m_velocitySlotA = velocityA;
    row->m_velocitySlotB = velocityB;
    row->m_massSlotA = massA;
    row->m_massSlotB = massB;
    row->m_kind = 0;
}

}  // namespace

void PhysicsConstraint::reset(bool full) {
    if (full) {
        m_bodyA = m_bodyB = nullptr;
        m_slotA = m_slotB = -1;
    }
    m_nextInIsland = nullptr;
    m_rowCount = m_normalRowCount = 0;
}

void PhysicsContact::reset(bool full) {
    PhysicsConstraint::reset(full);
    m_maxImpulse = 0.0f;
    m_geometryA = m_geometryB = nullptr;
    m_materialA = m_materialB = nullptr;
    m_contactFlags &= static_cast<std::uint8_t>(~kLastOfPair);
    m_depth = 0.0f;
    m_point = m_normal = Vector4(0.0f);
}

void PhysicsContact::phantomCheck() {
    const bool bodyMarkA = m_bodyA != nullptr && m_bodyA->m_phantom;
    const bool fixedMarkA = m_geometryA != nullptr && m_geometryA->m_fixedObject != nullptr &&
                            m_geometryA->m_fixedObject->m_phantom;
    const bool bodyMarkB = m_bodyB != nullptr && m_bodyB->m_phantom;
    const bool fixedMarkB = m_geometryB != nullptr && m_geometryB->m_fixedObject != nullptr &&
                            m_geometryB->m_fixedObject->m_phantom;
    if (int(bodyMarkA) + int(fixedMarkA) + int(bodyMarkB) + int(fixedMarkB) != 1) return;
    if (bodyMarkA || fixedMarkA) {
        if (m_geometryB != nullptr && m_geometryB->m_fixedObject != nullptr) return;
        m_phantomMode = fixedMarkA ? kPhantomIgnored : kPhantomA;
    } else {
        if (m_geometryA != nullptr && m_geometryA->m_fixedObject != nullptr) return;
        m_phantomMode = fixedMarkB ? kPhantomIgnored : kPhantomB;
    }
}

void PhysicsContact::setJacobian2BodyInfo(JacobianInfo* info) const {
    JacobianRowCursor& normals = info->m_rows[JacobianInfo::kTwoBodyNormal];
    JacobianEntry* row = takeRow(normals, sameTwoBodyGroup(normals, m_slotA, m_slotB));
    ++info->m_normalRowCount;

    const PhysicsMaterial m = mixedMaterial(*this, info);
    const Vector4 velocityA = m_bodyA->m_linearVelocity;
    const Vector4 velocityB = m_bodyB->m_linearVelocity;
    const Softness soft = softness(*this, m, *info, length3(direction(velocityA - velocityB)));

    const Vector4 n = direction(m_normal);
    const Vector4 posA = *m_bodyA->m_position;
    const Vector4 posB = *m_bodyB->m_position;
    row->m_linearA = n;
    row->m_angularA = cross3(m_point - posA, n);
    row->m_linearB = -n;
    row->m_angularB = cross3(n, m_point - posB);
    if (scalesInertia(m_bodyA, m_geometryB, n.getY())) row->m_angularA *= s_inertiaScaleFactor;
    if (scalesInertia(m_bodyB, m_geometryA, n.getY())) row->m_angularB *= s_inertiaScaleFactor;

    const std::int32_t massA = m_phantomMode == kPhantomB ? info->m_staticSlot : m_slotA;
    const std::int32_t massB = m_phantomMode == kPhantomA ? info->m_staticSlot : m_slotB;
    setSlots(row, m_slotA, m_slotB, massA, massB);

    const bool hard = (m_contactFlags & kHard) != 0;
    float bias = soft.erp * info->m_inverseTimeStep * std::fmax(0.0f, m_depth - info->m_allowedPenetration);
    if (hard && bias > m.correctionVel) bias = m.correctionVel;
    row->m_rhs = bias;
    if (soft.cfm > 0.0f) row->m_cfm = soft.cfm;

    if (m.minBounceVel >= 0.0f && m.restitution > 0.0f) {
        const float v = dot3(n, velocityA) + dot3(row->m_angularA, m_bodyA->m_angularVelocity) - dot3(n, velocityB) +
                        dot3(row->m_angularB, m_bodyB->m_angularVelocity);
        if (-v > m.minBounceVel && -m.restitution * v > bias) row->m_rhs = -m.restitution * v;
    }

    row->m_lowerLimit = 0.0f;
    row->m_upperLimit = upperLimit(m_maxImpulse, *info);

    info->m_pairPointSum += m_point;
    info->m_pairNormalSum += n;
    info->m_pairFrictionSum += m_phantomMode != kPhantomNone ? 0.0f : m.friction;
    ++info->m_pairContactCount;
    if (!(m_contactFlags & kLastOfPair)) return;

    const PairAverage avg = averagePair(info);
    JacobianRowCursor& frictions = info->m_rows[JacobianInfo::kTwoBodyFriction];
    JacobianEntry* rows[3];
    rows[0] = takeRow(frictions, sameTwoBodyGroup(frictions, m_slotA, m_slotB));
    rows[1] = takeRow(frictions, true);
    rows[2] = takeRow(frictions, true);
    rows[0]->m_linearA = Vector4(0.0f);
    rows[0]->m_angularA = avg.normal;
    rows[0]->m_linearB = Vector4(0.0f);
    rows[0]->m_angularB = -avg.normal;
    const Vector4 tangents[2] = {avg.tangent1, avg.tangent2};
    for (int i = 0; i < 2; ++i) {
        JacobianEntry* f = rows[i + 1];
        f->m_linearA = tangents[i];
        f->m_angularA = cross3(avg.point - posA, tangents[i]);
        f->m_linearB = -tangents[i];
        f->m_angularB = -cross3(avg.point - posB, tangents[i]);
        if (scalesInertia(m_bodyA, m_geometryB, avg.normal.getY())) f->m_angularA *= s_inertiaScaleFactor;
        if (scalesInertia(m_bodyB, m_geometryA, avg.normal.getY())) f->m_angularB *= s_inertiaScaleFactor;
    }
    for (JacobianEntry* f : rows) {
        setSlots(f, m_slotA, m_slotB, massA, massB);
        f->m_lowerLimit = -avg.friction;
        f->m_upperLimit = avg.friction;
        f->m_frictionNormalImpulse = &row->m_accumulatedImpulse;
    }
}

void PhysicsContact::setJacobian1BodyInfo(JacobianInfo* info) const {
    JacobianRowCursor& normals = info->m_rows[JacobianInfo::kOneBodyNormal];
    JacobianEntry* row = takeRow(normals, sameOneBodyGroup(normals, m_slotA));
    ++info->m_normalRowCount;

    const PhysicsMaterial m = mixedMaterial(*this, info);
    const Vector4 velocity = m_bodyA->m_linearVelocity;
    const Softness soft = softness(*this, m, *info, length3(direction(velocity)));

    const Vector4 n = direction(m_normal);
    const Vector4 posA = *m_bodyA->m_position;
    row->m_linearA = n;
    row->m_angularA = cross3(m_point - posA, n);
    row->m_linearB = row->m_angularB = Vector4(0.0f);
    if (scalesInertia(m_bodyA, m_geometryB, n.getY())) row->m_angularA *= s_inertiaScaleFactor;
    row->m_velocitySlotA = row->m_massSlotA = m_slotA;
    row->m_kind = 0;

    const bool hard = (m_contactFlags & kHard) != 0;
    float bias = soft.erp * info->m_inverseTimeStep * std::fmax(0.0f, m_depth - info->m_allowedPenetration);
    if (hard && bias > m.correctionVel) bias = m.correctionVel;
    row->m_rhs = bias;
    if (soft.cfm > 0.0f) row->m_cfm = soft.cfm;

    const float vn = dot3(n, velocity) + dot3(row->m_angularA, m_bodyA->m_angularVelocity);
    if (m.minBounceVel >= 0.0f && m.restitution > 0.0f && -vn > m.minBounceVel && -m.restitution * vn > bias)
        row->m_rhs = -m.restitution * vn;

    row->m_lowerLimit = 0.0f;
    row->m_upperLimit = upperLimit(m_maxImpulse, *info);

    float friction = m.friction;
    if (m.dynamicScale > 0.0f) {
        const float r = vn * m.dynamicThreshold;
        friction *= 1.0f + std::fmin(m.dynamicScale, r * r);
    }
    info->m_pairPointSum += m_point;
    info->m_pairNormalSum += n;
    info->m_pairFrictionSum += friction;
    ++info->m_pairContactCount;
    if (!(m_contactFlags & kLastOfPair)) return;

    const PairAverage avg = averagePair(info);
    JacobianRowCursor& frictions = info->m_rows[JacobianInfo::kOneBodyFriction];
    JacobianEntry* rows[3];
    rows[0] = takeRow(frictions, sameOneBodyGroup(frictions, m_slotA));
    rows[1] = takeRow(frictions, true);
    rows[2] = takeRow(frictions, true);
    rows[0]->m_linearA = Vector4(0.0f);
    rows[0]->m_angularA = avg.normal;
    const Vector4 tangents[2] = {avg.tangent1, avg.tangent2};
    for (int i = 0; i < 2; ++i) {
        JacobianEntry* f = rows[i + 1];
        f->m_linearA = tangents[i];
        f->m_angularA = cross3(avg.point - posA, tangents[i]);
        if (scalesInertia(m_bodyA, m_geometryB, avg.normal.getY())) f->m_angularA *= s_inertiaScaleFactor;
    }
    for (JacobianEntry* f : rows) {
        f->m_linearB = f->m_angularB = Vector4(0.0f);
        f->m_velocitySlotA = f->m_massSlotA = m_slotA;
        f->m_kind = 0;
        f->m_lowerLimit = -avg.friction;
        f->m_upperLimit = avg.friction;
        f->m_frictionNormalImpulse = &row->m_accumulatedImpulse;
    }
    if (avg.steep && m_bodyA->m_noWallClimb) {
        // Along the slope friction may only push the body down.
        rows[2]->m_lowerLimit = avg.tangent2.getY() >= 0.0f ? -2.0f * avg.friction : 0.0f;
        rows[2]->m_upperLimit = avg.tangent2.getY() >= 0.0f ? 0.0f : 2.0f * avg.friction;
    }
}

void PhysicsContact::render(std::uint32_t colour, const Vector4& eye, float maxDistance,
                            const Matrix4* transform) const {
    if (!(m_constraintFlags & kDebugDraw)) return;
    const Vector4 toEye = direction(m_point - eye);
    if (dot3(toEye, toEye) > maxDistance * maxDistance) return;
    if (m_bodyA == nullptr || m_bodyA->m_world == nullptr) return;
    vorn::VoDebugRenderingInterface* out = m_bodyA->m_world->m_renderer.m_interface;
    if (out == nullptr) return;
    Vector4 p = m_point;
    Vector4 n = m_normal;
    if (transform != nullptr) {
        p = *transform * p;
        n = *transform * n;
    }
    const Vector4 q = p + m_depth * n;
    const Vector4 tip = q + n;
    const float depthLine[6] = {p.getX(), p.getY(), p.getZ(), q.getX(), q.getY(), q.getZ()};
    const float normalLine[6] = {q.getX(), q.getY(), q.getZ(), tip.getX(), tip.getY(), tip.getZ()};
    const std::uint32_t black = 0xFF000000u;
    out->drawLines(depthLine, 1, &colour, 0);
    out->drawLines(normalLine, 1, &black, 0);
}

}  // namespace Physics
