#include "physics/internal/Physics_Box.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Primitives.h"

namespace Physics {

namespace {

const Matrix4& boxPoseOf(const PhysicsGeometry* g, Matrix4& identity) {
    if (g->m_worldMatrix != nullptr) return *g->m_worldMatrix;
    identity = Matrix4::identity();
    return identity;
}

Vector4 boxHalfExtents(const PhysicsGeometry* g) { return static_cast<const PhysicsGeometry_OBB*>(g)->m_halfExtents; }

// Local coordinates of a world point: R transposed applied to (p - T).
Vector4 boxToLocal(const Matrix4& m, const Vector4& p) {
    const Vector4 r = p - m.getCol3();
    return Vector4(dot(r, m.getCol0()), dot(r, m.getCol1()), dot(r, m.getCol2()), 0.0f);
}

// The corner extreme along local components l: -h where l is negative.
Vector4 boxCornerFor(const Vector4& h, float lx, float ly, float lz) {
    return Vector4(lx < 0.0f ? -h.getX() : h.getX(), ly < 0.0f ? -h.getY() : h.getY(),
                   lz < 0.0f ? -h.getZ() : h.getZ(), 1.0f);
}

Vector4 planeCross(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

// Index of the smallest abs(e[i]), ties to the earlier axis.
int boxNearestFace(const float e[3]) {
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(e[i]) < std::fabs(e[best])) best = i;
    return best;
}

const int kBoxTriangles[12][3] = {{0, 2, 3}, {0, 3, 1}, {1, 3, 7}, {1, 7, 5}, {5, 7, 6}, {5, 6, 4},
                                  {4, 6, 2}, {4, 2, 0}, {2, 6, 7}, {2, 7, 3}, {1, 5, 4}, {1, 4, 0}};

const int kBevelledBoxTriangles[44][3] = {
    {0, 1, 3},    {1, 2, 3},    {11, 0, 10},  {10, 0, 3},   {11, 4, 0},   {0, 4, 5},    {0, 5, 1},    {1, 5, 6},
    {2, 1, 6},    {2, 6, 7},    {2, 7, 8},    {2, 8, 9},    {2, 9, 3},    {3, 9, 10},   {19, 11, 10}, {19, 10, 18},
    {18, 10, 9},  {18, 9, 17},  {17, 9, 8},   {17, 8, 16},  {16, 8, 7},   {16, 7, 15},  {15, 7, 6},   {15, 6, 14},
    {14, 6, 5},   {14, 5, 13},  {13, 5, 4},   {13, 4, 12},  {12, 4, 11},  {12, 11, 19}, {23, 18, 17}, {23, 17, 16},
    {23, 16, 22}, {22, 16, 15}, {22, 15, 14}, {22, 14, 21}, {21, 14, 13}, {21, 13, 12}, {21, 12, 20}, {20, 12, 19},
    {20, 19, 18}, {20, 18, 23}, {23, 22, 21}, {23, 21, 20}};

// Face corners as signs of (x, y, z), per face +x, -x, +y, -y, +z, -z.
const signed char kBoxFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},      {{-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}},
    {{1, 1, 1}, {1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}},      {{1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}},
    {{1, 1, 1}, {1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}},      {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}},
};

}  // namespace

// ---- Box ------------------------------------------------------------------------

float PhysicsGeometry_OBB::calculateMass(float density) {
    const float s = m_shellThickness;
    return density * 8.0f * (m_halfExtents.getX() + s) * (m_halfExtents.getY() + s) * (m_halfExtents.getZ() + s);
}

void PhysicsGeometry_OBB::calculateInertia(float mass, Matrix4* inertia) {
    const float s = m_shellThickness;
    const float a = m_halfExtents.getX() + s, b = m_halfExtents.getY() + s, c = m_halfExtents.getZ() + s;
    const float k = mass * 0.33333334f;
    writeDiagonalInertia(inertia, k * (b * b + c * c), k * (a * a + c * c), k * (a * a + b * b));
}

float PhysicsGeometry_OBB::getMinDimension() {
    float m = m_halfExtents.getX();
    if (m_halfExtents.getY() < m) m = m_halfExtents.getY();
    if (m_halfExtents.getZ() < m) m = m_halfExtents.getZ();
    return m;
}

bool PhysicsGeometry_OBB::considerAsSmall(float hx, float hy, float hz) {
    return (hx < 0.1f) + (hy < 0.1f) + (hz < 0.1f) >= 2;
}

void PhysicsGeometry_OBB::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const auto* obb = static_cast<const PhysicsGeometry_OBB*>(g);
    const float s = g->m_shellThickness;
    const float hx = obb->m_halfExtents.getX(), hy = obb->m_halfExtents.getY(), hz = obb->m_halfExtents.getZ();
    if (m == nullptr) {
        box[1] = Vector4(hx + s, hy + s, hz + s, 0.0f);
        box[0] = -box[1];
        return;
    }
    Vector4 extent(0.0f);
    for (int i = 0; i < 3; ++i)
        extent.setElem(i, std::fabs(hx * m->getElem(0, i)) + std::fabs(hy * m->getElem(1, i)) +
                              std::fabs(hz * m->getElem(2, i)) + s);
    const Vector4 t = m->getCol3();
    box[0] = t - extent;
    box[1] = t + extent;
}

int PhysicsGeometry_OBB::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int,
                                          PhysicsIntersectionUnit*) {
    float tmin = -FLT_MAX, tmax = FLT_MAX;
    for (int i = 0; i < 3; ++i) {
        const float d = direction.getElem(i);
        if (d == 0.0f) continue;  // parallel to the slab: no bound, wherever the origin lies
        const float h = m_halfExtents.getElem(i), o = origin.getElem(i);
        const float t1 = (h - o) / d, t2 = (-h - o) / d;
        if (d > 0.0f) {
            tmax = std::fmin(tmax, t1);
            tmin = std::fmax(tmin, t2);
        } else {
            tmax = std::fmin(tmax, t2);
            tmin = std::fmax(tmin, t1);
        }
    }
    if (!(tmax >= tmin)) return 0;
    crossings[0] = tmin;
    crossings[1] = tmax;
    return 2;
}

int PhysicsGeometry_OBB::getVertexArray(Vector4* out, float scale) {
    for (int k = 0; k < 8; ++k)
        out[k] = boxCornerFor(m_halfExtents, (k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f) *
                 scale;
    return 8;
}

void PhysicsGeometry_OBB::polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount,
                                     float scale, int withShell) {
    const float s = m_shellThickness;
    const float hx = m_halfExtents.getX(), hy = m_halfExtents.getY(), hz = m_halfExtents.getZ();
    const float X = hx + s, Y = hy + s, Z = hz + s;
    if (withShell == 0) {
        const Vector4 grown(X, Y, Z, 0.0f);
        for (int k = 0; k < 8; ++k)
            vertices[k] =
                boxCornerFor(grown, (k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f) * scale;
        for (int t = 0; t < 12; ++t)
            for (int c = 0; c < 3; ++c) indices[3 * t + c] = kBoxTriangles[t][c];
        *vertexCount = 8;
        *triangleCount = 12;
        return;
    }
    const float ring[8][2] = {{-hx, -Z}, {hx, -Z}, {X, -hz}, {X, hz}, {hx, Z}, {-hx, Z}, {-X, hz}, {-X, -hz}};
    const float face[4][2] = {{-hx, -hz}, {hx, -hz}, {hx, hz}, {-hx, hz}};
    for (int i = 0; i < 4; ++i) {
        vertices[i] = Vector4(face[i][0], Y, face[i][1], 1.0f) * scale;
        vertices[20 + i] = Vector4(face[i][0], -Y, face[i][1], 1.0f) * scale;
    }
    for (int i = 0; i < 8; ++i) {
        vertices[4 + i] = Vector4(ring[i][0], hy, ring[i][1], 1.0f) * scale;
        vertices[12 + i] = Vector4(ring[i][0], -hy, ring[i][1], 1.0f) * scale;
    }
    for (int t = 0; t < 44; ++t)
        for (int c = 0; c < 3; ++c) indices[3 * t + c] = kBevelledBoxTriangles[t][c];
    *vertexCount = 24;
    *triangleCount = 44;
}

bool PhysicsGeometry_OBB::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to, Vector4* normal,
                                  float* fraction, float* depth, const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    Matrix4 identity;
    const Matrix4& m = boxPoseOf(g, identity);
    const Vector4 h = boxHalfExtents(g);
    float exit = 0.0f;
    int entryFace = -999, exitFace = -999;
    if (!PhysicsCollisionFunctions::collide3DLineWithOBB(*from, *to - *from, m.getCol3(), m, h, *fraction, exit,
                                                         entryFace, exitFace))
        return false;
    if (*fraction > 0.0f) {
        const int axis = entryFace < 0 ? -entryFace - 1 : entryFace - 1;
        if (axis < 0 || axis > 2) {
            *normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
            return true;
        }
        *normal = entryFace < 0 ? -m.getCol(axis) : m.getCol(axis);
        return true;
    }
    // The start lies inside: out through the nearest face.
    const Vector4 p = boxToLocal(m, *from);
    float e[3];
    for (int i = 0; i < 3; ++i) {
        const float pi = p.getElem(i), hi = h.getElem(i);
        e[i] = pi >= 0.0f ? hi - pi : -hi - pi;
    }
    const int axis = boxNearestFace(e);
    *normal = e[axis] < 0.0f ? -m.getCol(axis) : m.getCol(axis);
    *depth = std::fabs(e[axis]);
    return true;
}

bool PhysicsGeometry_OBB::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                           Vector4* normal, float* depth, QuadTreeTriangle**,
                                           PhysicsIntersectionUnit*) {
    const Vector4 h = boxHalfExtents(g);
    const Matrix4* m = g->m_worldMatrix;
    const Vector4 p = m != nullptr ? boxToLocal(*m, *point) : *point;
    float e[3];
    for (int i = 0; i < 3; ++i) {
        const float pi = p.getElem(i), hi = h.getElem(i);
        if (!(std::fabs(pi) < hi)) return false;  // on the surface is outside
        e[i] = pi > 0.0f ? hi - pi : -hi - pi;
    }
    const int axis = boxNearestFace(e);
    Vector4 out = m != nullptr ? m->getCol(axis) : Vector4(0.0f);
    if (m == nullptr) out.setElem(axis, 1.0f);
    if (e[axis] <= 0.0f) out = -out;
    *pushDirection = out;
    *normal = out;
    *depth = std::fabs(e[axis]);
    return true;
}

bool PhysicsGeometry_OBB::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                               GeometryContactShape* shape, void*) {
    Matrix4 identity;
    const Matrix4& m = boxPoseOf(g, identity);
    const Vector4 h = boxHalfExtents(g);
    const float l[3] = {dot(*direction, m.getCol0()), dot(*direction, m.getCol1()), dot(*direction, m.getCol2())};
    const float ax = std::fabs(l[0]), ay = std::fabs(l[1]), az = std::fabs(l[2]);
    const int axis = (ax >= ay && ax >= az) ? 0 : (ay >= az ? 1 : 2);
    const int face = 2 * axis + (l[axis] > 0.0f ? 0 : 1);
    shape->normal = m.getCol(axis);
    shape->axis = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    shape->count = 4;
    shape->radius = 0.0f;
    shape->length = 0.0f;
    shape->margin = g->m_shellThickness;
    shape->hasFace = std::fabs(l[axis]) > 0.99f;
    shape->edgeNormalsValid = 0;
    shape->type = ContactShape_Polygon;
    for (int k = 0; k < 4; ++k) {
        const signed char* c = kBoxFaceCorners[face][k];
        shape->points[k] = m * Vector4(c[0] * h.getX(), c[1] * h.getY(), c[2] * h.getZ(), 1.0f);
    }
    return true;
}

void PhysicsGeometry_OBB::getBasicNoShellGJKSupport(Vector4* out, const Vector4* d, void*, const PhysicsGeometry* g) {
    *out = boxCornerFor(boxHalfExtents(g), d->getX(), d->getY(), d->getZ());
}

void PhysicsGeometry_OBB::getTransformNoShellGJKSupport(Vector4* out, const Vector4* d, const Matrix4* pose, void*,
                                                        const PhysicsGeometry* g) {
    const Vector4 c = boxCornerFor(boxHalfExtents(g), dot(*d, pose->getCol0()), dot(*d, pose->getCol1()),
                                   dot(*d, pose->getCol2()));
    *out = (*pose) * c;
}

void PhysicsGeometry_OBB::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out, const Vector4* d,
                                                      const Matrix4* pose, void* data) {
    getTransformNoShellGJKSupport(out, d, pose, data, g);
    const float s = g->m_shellThickness;
    const float len = length(*d);
    *out += len > 1e-6f ? *d * (s / len) : Vector4(s, 0.0f, 0.0f, 0.0f);
}

void PhysicsGeometry_OBB::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count, void*,
                                           const PhysicsGeometry* g) {
    const Vector4 h = boxHalfExtents(g);
    for (unsigned i = 0; i < count; ++i) {
        const Vector4 negated = -directions[i];
        const Vector4 c = boxCornerFor(h, negated.getX(), negated.getY(), negated.getZ());
        values[i] = -dot(negated, c);
    }
}

int PhysicsGeometry_OBB::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count, float& best,
                                          const Matrix4* pose, void*, const PhysicsGeometry* g) {
    const Vector4 h = boxHalfExtents(g);
    const Vector4 t = pose->getCol3();
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        const Vector4& d = directions[i];
        const float l0 = dot(d, pose->getCol0()), l1 = dot(d, pose->getCol1()), l2 = dot(d, pose->getCol2());
        const float reach = (l0 >= 0.0f ? h.getX() : -h.getX()) * l0 + (l1 >= 0.0f ? h.getY() : -h.getY()) * l1 +
                            (l2 >= 0.0f ? h.getZ() : -h.getZ()) * l2;
        const float value = dot(d, t) + reach - values[i];
        values[i] = value;
        if (value < best) {
            best = value;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// ---- Plane ----------------------------------------------------------------------

void PhysicsGeometry_Plane::calculateAABB(const PhysicsGeometry* g, const Matrix4* m, Vector4* box) {
    const auto* plane = static_cast<const PhysicsGeometry_Plane*>(g);
    const float s = g->m_shellThickness;
    const Vector4 n = m != nullptr ? (*m) * plane->m_planeNormal : plane->m_planeNormal;
    const Vector4 t =
        g->m_worldMatrix != nullptr && m != nullptr ? g->m_worldMatrix->getCol3() : Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    box[0] = Vector4(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
    box[1] = Vector4(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float c = n.getElem(i);
        if (std::fabs(c) < 1.0f) continue;
        if (c > 0.0f)
            box[1].setElem(i, t.getElem(i) + s);
        else
            box[0].setElem(i, t.getElem(i) - s);
        return;
    }
}

bool PhysicsGeometry_Plane::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to,
                                    Vector4* normal, float* fraction, float* depth,
                                    const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    Matrix4 identity;
    const Matrix4& m = boxPoseOf(g, identity);
    const Vector4 n = m * static_cast<const PhysicsGeometry_Plane*>(g)->m_planeNormal;
    const Vector4 t = m.getCol3();
    const float a = dot(*from - t, n), b = dot(*to - t, n);
    if (!((a > 0.0f && b < 0.0f) || (a < 0.0f && b > 0.0f))) return false;
    *fraction = a / (a - b);
    *normal = a > 0.0f ? n : -n;
    return true;
}

bool PhysicsGeometry_Plane::collideWithPoint(const PhysicsGeometry* g, const Vector4* point, Vector4* pushDirection,
                                             Vector4* normal, float* depth, QuadTreeTriangle**,
                                             PhysicsIntersectionUnit*) {
    Matrix4 identity;
    const Matrix4& m = boxPoseOf(g, identity);
    const Vector4 n = m * static_cast<const PhysicsGeometry_Plane*>(g)->m_planeNormal;
    const float d = dot(*point - m.getCol3(), n);
    if (!(d < 0.0f)) return false;
    *pushDirection = n;
    *normal = n;
    *depth = -d;
    return true;
}

int PhysicsGeometry_Plane::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings, int,
                                            PhysicsIntersectionUnit*) {
    const float dn = dot(direction, m_planeNormal);
    if (dn == 0.0f) return 0;
    const float t = -dot(origin, m_planeNormal) / dn;
    if (dn <= 0.0f) {
        crossings[0] = t;
        crossings[1] = t + 2000.0f;
    } else {
        crossings[0] = t - 2000.0f;
        crossings[1] = t;
    }
    return 2;
}

void PhysicsGeometry_Plane::polygonise(Vector4* vertices, int* indices, int* vertexCount, int* triangleCount, float,
                                       int) {
    Vector4 n = m_planeNormal;
    n.setW(0.0f);
    const Vector4 r = std::fabs(n.getY()) >= 0.9f ? Vector4(0.0f, 0.0f, 1.0f, 0.0f) : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    const Vector4 c = planeCross(n, r);
    if (!(lengthSqr(c) > 0.0f)) {  // no normal to build the triangle around
        *vertexCount = 0;
        *triangleCount = 0;
        return;
    }
    const Vector4 u = normalize(c);
    const Vector4 v = planeCross(n, u);
    const Vector4 w(0.0f, 0.0f, 0.0f, 1.0f);
    vertices[0] = w - u * 4000.0f - v * 4000.0f;
    vertices[1] = w + u * 4000.0f - v * 4000.0f;
    vertices[2] = w + v * 4000.0f;
    indices[0] = 0;
    indices[1] = 1;
    indices[2] = 2;
    *vertexCount = 3;
    *triangleCount = 1;
}

bool PhysicsGeometry_Plane::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                 GeometryContactShape* shape, void*) {
    Matrix4 identity;
    const Matrix4& m = boxPoseOf(g, identity);
    const Vector4 n = m * static_cast<const PhysicsGeometry_Plane*>(g)->m_planeNormal;
    if (!(std::fabs(dot(n, *direction)) > 0.99f)) return false;
    shape->normal = n;
    shape->axis = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    shape->points[0] = m.getCol3();
    shape->count = 1;
    shape->radius = 0.0f;
    shape->length = 0.0f;
    shape->margin = g->m_shellThickness;
    shape->hasFace = 1;
    shape->edgeNormalsValid = 0;
    shape->type = ContactShape_Plane;
    return true;
}

}  // namespace Physics
