#include "physics/internal/Physics_Heightfield.h"

#include <cfloat>
#include <cmath>

namespace Physics {

namespace {

Vector4 fieldCross(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

Vector4 fieldCorner(const float* xyz) { return Vector4(xyz[0], xyz[1], xyz[2], 0.0f); }

// The cell along one axis, or -1. A flat or empty grid and a coordinate
// that is not a number have no cell; positions just short of the minimum
// truncate to cell 0.
int fieldCell(float position, float min, float max, std::int32_t count) {
    const float span = max - min;
    if (count <= 0 || !(span > 0.0f) || !std::isfinite(span)) return -1;
    const float f = static_cast<float>(count) * (position - min) / span;
    if (!(f > -1.0f && f < static_cast<float>(count))) return -1;
    return static_cast<int>(f);
}

}  // namespace

bool PhysicsGeometry_Heightfield::rayCast_full(const Vector4* from, const Vector4* to, float& fraction,
                                               Vector4& normal, const PhysicsMaterial** material) const {
    fraction = 2.0f;
    if (m_blockIndices == nullptr || m_blocks == nullptr || m_triangleLists == nullptr || m_triangles == nullptr)
        return false;
    const Vector4 mid = (*from + *to) * 0.5f;
    const int cx = fieldCell(mid.getX(), m_boundsMin.getX(), m_boundsMax.getX(), m_cellCountX);
    const int cz = fieldCell(mid.getZ(), m_boundsMin.getZ(), m_boundsMax.getZ(), m_cellCountZ);
    if (cx < 0 || cz < 0) return false;
    const int bx = cx / 4, bz = cz / 4;
    const std::uint16_t blockIndex = m_blockIndices[bz * m_blocksPerRow + bx];
    if (blockIndex == kEmpty) return false;
    const HeightfieldBlock& block = m_blocks[blockIndex];
    const std::uint16_t offset = block.cellListOffsets[(cx - 4 * bx) + 4 * (cz - 4 * bz)];
    if (offset == kEmpty) return false;
    const std::uint8_t* list = m_triangleLists + block.triangleListBase + offset;
    const int n = list[0];
    if (n == 0) return false;

    Vector4 e = *to - *from;
    e.setW(0.0f);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t* b = list + 1 + 3 * i;
        const HeightfieldTriangle& t = m_triangles[(std::uint32_t(b[0]) << 16) | (std::uint32_t(b[1]) << 8) | b[2]];
        const Vector4 p0 = fieldCorner(t.corners[0]);
        const Vector4 e1 = fieldCorner(t.corners[1]) - p0, e2 = fieldCorner(t.corners[2]) - p0;
        const Vector4 h = fieldCross(e, e2);
        const float det = dot(e1, h);
        if (!(std::fabs(det) >= 1e-6f)) continue;
        Vector4 k = *from - p0;
        k.setW(0.0f);
        const float u = dot(k, h) / det;
        if (u < -1e-6f || u > 1.000001f) continue;
        const Vector4 q = fieldCross(k, e1);
        const float v = dot(e, q) / det;
        if (v < -1e-6f || u + v > 1.000001f) continue;
        const float f = dot(e2, q) / det;
        if (f > 1.000001f || f < -1e-6f) continue;
        if (f < fraction) {
            fraction = f;
            if (material != nullptr) *material = t.material;
            normal = fieldCross(e1, e2);
        }
    }
    if (!(fraction < 1.1f)) return false;
    if (lengthSqr(normal) > 0.0f) normal = normalize(normal);
    return true;
}

void PhysicsGeometry_Heightfield::calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box) {
    const auto* field = static_cast<const PhysicsGeometry_Heightfield*>(g);
    const Matrix4 m = pose != nullptr ? *pose : Matrix4::identity();
    Vector4 lo(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
    for (int k = 0; k < 8; ++k) {
        const Vector4 corner((k & 1 ? field->m_boundsMax : field->m_boundsMin).getX(),
                             (k & 2 ? field->m_boundsMax : field->m_boundsMin).getY(),
                             (k & 4 ? field->m_boundsMax : field->m_boundsMin).getZ(), 1.0f);
        const Vector4 p = m * corner;
        for (int i = 0; i < 3; ++i) {
            if (p.getElem(i) < lo.getElem(i)) lo.setElem(i, p.getElem(i));
            if (p.getElem(i) > hi.getElem(i)) hi.setElem(i, p.getElem(i));
        }
    }
    box[0] = lo;
    box[1] = hi;
}

bool PhysicsGeometry_Heightfield::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to,
                                          Vector4* normal, float* fraction, float* depth,
                                          const PhysicsMaterial** material) {
    const PhysicsMaterial* hitMaterial = nullptr;
    const bool hit =
        static_cast<const PhysicsGeometry_Heightfield*>(g)->rayCast_full(from, to, *fraction, *normal, &hitMaterial);
    if (material != nullptr) *material = hitMaterial;
    *depth = 0.0f;  // a start inside is not measured
    return hit;
}

bool PhysicsGeometry_Heightfield::collideWithPoint(const PhysicsGeometry* g, const Vector4* point,
                                                   Vector4* pushDirection, Vector4* normal, float* depth,
                                                   QuadTreeTriangle**, PhysicsIntersectionUnit*) {
    const Vector4 below = *point - Vector4(0.0f, 1000.0f, 0.0f, 0.0f);
    const Vector4 above = *point + Vector4(0.0f, 1000.0f, 0.0f, 0.0f);
    float fraction = 2.0f;
    Vector4 n(0.0f);
    const auto* field = static_cast<const PhysicsGeometry_Heightfield*>(g);
    if (!field->rayCast_full(&below, &above, fraction, n, nullptr) || fraction <= 0.5f) return false;
    *depth = (fraction - 0.5f) * 2000.0f;
    *pushDirection = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    *normal = n;
    return true;
}

}  // namespace Physics
