#include "physics/internal/Physics_Manifold.h"

#include <cfloat>
#include <cmath>

#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_TriDummy.h"

namespace Physics {

namespace {

// Contacts with a triangle proxy belong to the mesh the triangle came from.
const PhysicsGeometry* contactOwner(const PhysicsGeometry* g) {
    if (g != nullptr && g->m_type == Geometry_TriDummy) {
        const PhysicsGeometry* owner = static_cast<const PhysicsGeometry_TriDummy*>(g)->m_ownerGeometry;
        if (owner != nullptr) return owner;
    }
    return g;
}

float softLimit(const PhysicsGeometry* limited, const PhysicsGeometry* soft, float normalY, float limit) {
    if (!limited->flag(PhysicsGeometry::kSoftImpulseLimited) || !soft->flag(PhysicsGeometry::kSoft) ||
        soft->m_softImpulseLimit == FLT_MAX)
        return limit;
    return std::fmin(limit, std::fmax(0.0f, (1.0f - std::fabs(normalY)) * soft->m_softImpulseLimit));
}

}  // namespace

void PhysicsContact::generateContact(const PhysicsGeometry* first, const PhysicsGeometry* second,
                                     const Vector4* point, const Vector4* normal, float depth, bool flag1, bool hard) {
    float limit = FLT_MAX;
    if (first->flag(PhysicsGeometry::kUseMaxCollImpulse) || second->flag(PhysicsGeometry::kUseMaxCollImpulse) ||
        (first->flag(PhysicsGeometry::kUseMaxImpulseWithCheckedObjects) &&
         second->flag(PhysicsGeometry::kMaxImpulseCheckObject)) ||
        (second->flag(PhysicsGeometry::kUseMaxImpulseWithCheckedObjects) &&
         first->flag(PhysicsGeometry::kMaxImpulseCheckObject)))
        limit = std::fmin(first->m_maxCollisionImpulse, second->m_maxCollisionImpulse);
    limit = softLimit(first, second, normal->getY(), limit);
    limit = softLimit(second, first, normal->getY(), limit);
    m_maxImpulse = limit;

    const bool swap = first->m_rigidBody == nullptr;
    const PhysicsGeometry* a = swap ? second : first;
    const PhysicsGeometry* b = swap ? first : second;
    m_geometryA = contactOwner(a);
    m_geometryB = contactOwner(b);
    m_bodyA = a->m_rigidBody;
    m_bodyB = swap ? nullptr : b->m_rigidBody;
    m_materialA = a->m_material;
    m_materialB = b->m_material;
    m_normal = swap ? -*normal : *normal;
    m_normal.setW(0.0f);
    m_otherIsFixed = swap ? 1 : 0;
    m_point = *point;
    m_point.setW(1.0f);
    m_depth = depth;
    m_contactFlags = static_cast<std::uint8_t>((swap ? 1u : 0u) | (flag1 ? 2u : 0u) | (hard ? 4u : 0u));
    m_phantomMode = 0;
}

namespace PhysicsCollisionFunctions {

namespace {

constexpr int kClipCapacity = 20;

Vector4 asDirection(Vector4 v) { return v.setW(0.0f), v; }
Vector4 asPoint(Vector4 v) { return v.setW(1.0f), v; }

Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

Vector4 unit(const Vector4& v) {
    const float sq = lengthSqr(asDirection(v));
    return sq > 0.0f ? asDirection(v) / std::sqrt(sq) : Vector4(0.0f);
}

// The merge rule: a candidate within 0.01 on each axis of a contact already
// written for the pair, with a normal within the 0.999 cosine, only deepens
// that contact. Returns whether a new contact was written at slot k.
bool addManifoldContact(const PhysicsGeometry* g1, const PhysicsGeometry* g2, const Vector4& point,
                        const Vector4& normal, float depth, PhysicsContact* contacts, unsigned k,
                        PhysicsContact* firstContact, bool flag) {
    PhysicsContact* slot = contacts + k;
    if (firstContact != nullptr && firstContact != slot) {
        for (PhysicsContact* c = firstContact; c != slot; ++c) {
            const Vector4 diff = absPerElem(asDirection(c->m_point - point));
            if (diff.getX() >= 0.01f || diff.getY() >= 0.01f || diff.getZ() >= 0.01f) continue;
            const Vector4 stored = c->swapped() ? -c->m_normal : c->m_normal;
            if (dot(asDirection(stored), asDirection(normal)) <= 0.999f) continue;
            if (depth > c->m_depth) c->m_depth = depth;
            return false;
        }
    }
    slot->generateContact(g1, g2, &point, &normal, depth, false, flag);
    return true;
}

// Sutherland-Hodgman against one half space, edges in vertex order with the
// closing edge last; dist >= 0 keeps a point.
template <typename Dist>
int clipAgainst(const Vector4* in, int count, Vector4* out, Dist dist) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const Vector4& a = in[i];
        const Vector4& b = in[(i + 1) % count];
        const float da = dist(a), db = dist(b);
        const bool keepA = da >= 0.0f, keepB = db >= 0.0f;
        if (keepA != keepB && n < kClipCapacity) {
            const float t = da / (da - db);
            out[n++] = asPoint(a + (b - a) * t);
        }
        if (keepB && n < kClipCapacity) out[n++] = b;
    }
    return n;
}

}  // namespace

unsigned polygonPlaneManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                              GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                              unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    if (!s2->hasFace || s1->count == 0) return 0;
    const Vector4 planePoint = s2->points[0];
    const Vector4 down = -asDirection(*normal);
    auto dist = [&](const Vector4& p) { return dot(asDirection(p - planePoint), down); };
    Vector4 clipped[kClipCapacity];
    const int n = clipAgainst(s1->points, s1->count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints
                                                                                        : s1->count,
                              clipped, dist);
    unsigned k = 0;
    for (int i = 0; i < n && k < maxContacts; ++i) {
        const float depth = std::fmax(0.0f, dist(clipped[i]));
        if (addManifoldContact(g1, g2, clipped[i], *normal, depth, contacts, k, firstContact, flag)) ++k;
    }
    return k;
}

unsigned circlePlaneManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                             GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                             unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    if (!s2->hasFace) return 0;
    convertCircleShapeIntoPolygonShape(s1, -*normal);
    return polygonPlaneManifold(g1, g2, s1, s2, normal, contacts, maxContacts, firstContact, flag);
}

unsigned polygonPolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                                GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                                unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    GeometryContactShape* ref = s1;
    GeometryContactShape* inc = s2;
    const PhysicsGeometry* gRef = g1;
    const PhysicsGeometry* gInc = g2;
    Vector4 c = asDirection(*normal);
    if (!s1->hasFace) {
        ref = s2;
        inc = s1;
        gRef = g2;
        gInc = g1;
        c = -c;
    }
    const int refCount = ref->count;
    if (refCount > GeometryContactShape::kMaxFacePoints) return 0;
    if (!ref->edgeNormalsValid) {
        if (refCount < 3) return 0;
        for (int k = 0; k < refCount; ++k) {
            const Vector4& v0 = ref->points[k];
            const Vector4& v1 = ref->points[(k + 1) % refCount];
            const Vector4& v2 = ref->points[(k + 2) % refCount];
            Vector4 en = unit(cross3(ref->normal, asDirection(v0 - v1)));
            if (dot(en, asDirection(v1 - v2)) > 0.0f) en = -en;
            ref->points[GeometryContactShape::kMaxFacePoints + k] = en;
        }
        ref->edgeNormalsValid = 1;
    }

    Vector4 bufferA[kClipCapacity], bufferB[kClipCapacity];
    int n = inc->count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints : inc->count;
    for (int i = 0; i < n; ++i) bufferA[i] = inc->points[i];
    Vector4* in = bufferA;
    Vector4* out = bufferB;
    for (int k = 0; k < refCount && n > 0; ++k) {
        const Vector4 origin = ref->points[k];
        const Vector4 en = ref->points[GeometryContactShape::kMaxFacePoints + k];
        n = clipAgainst(in, n, out, [&](const Vector4& p) { return dot(asDirection(p - origin), en); });
        Vector4* t = in;
        in = out;
        out = t;
    }
    if (n == 0) return 0;
    unsigned written = 0;
    for (int i = 0; i < n && written < maxContacts; ++i) {
        const float depth = std::fmax(0.0f, dot(asDirection(in[i] - ref->points[0]), c));
        if (addManifoldContact(gRef, gInc, in[i], c, depth, contacts, written, firstContact, flag)) ++written;
    }
    return written;
}

unsigned circlePolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                               GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                               unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    if (s1->hasFace) {
        const Vector4 centre = s1->points[0];
        const Vector4 u = asDirection(s1->axis);
        const Vector4 v = unit(cross3(u, s1->normal));
        const std::uint8_t count =
            s2->count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints : s2->count;
        Vector4 outline[3 * GeometryContactShape::kMaxPoints];
        const int inside = clipPolygonAgainstCircle(s2->points, outline, count, centre, u, v, s1->radius);
        if (inside > 1) {
            const Vector4 n = asDirection(*normal);
            auto dist = [&](const Vector4& p) { return dot(asDirection(p - centre), n); };
            Vector4 clipped[3 * GeometryContactShape::kMaxPoints + kClipCapacity];
            const int kept = clipAgainst(outline, inside, clipped, dist);
            if (kept == 0) return 0;
            unsigned written = 0;
            for (int i = 0; i < kept && written < maxContacts; ++i) {
                const float depth = std::fmax(0.0f, dist(clipped[i]));
                if (addManifoldContact(g1, g2, clipped[i], *normal, depth, contacts, written, firstContact, flag))
                    ++written;
            }
            return written;
        }
    }
    convertCircleShapeIntoPolygonShape(s1, -*normal);
    return polygonPolygonManifold(g1, g2, s1, s2, normal, contacts, maxContacts, firstContact, flag);
}

unsigned circleCircleManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                              GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                              unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    if (s1->hasFace) {
        convertCircleShapeIntoPolygonShape(s2, *normal);
        return circlePolygonManifold(g1, g2, s1, s2, normal, contacts, maxContacts, firstContact, flag);
    }
    convertCircleShapeIntoPolygonShape(s1, -*normal);
    const Vector4 reversed = -*normal;
    return circlePolygonManifold(g2, g1, s2, s1, &reversed, contacts, maxContacts, firstContact, flag);
}

unsigned sweptCirclePolygonManifold(const PhysicsGeometry* g1, const PhysicsGeometry* g2, GeometryContactShape* s1,
                                    GeometryContactShape* s2, const Vector4* normal, PhysicsContact* contacts,
                                    unsigned maxContacts, PhysicsContact* firstContact, bool flag) {
    const Vector4 axis = asDirection(s1->axis);
    Matrix4 frame = Matrix4::identity();
    frame.setCol0(asDirection(s1->normal));
    frame.setCol1(axis);
    frame.setCol2(unit(cross3(s1->normal, axis)));
    const float halfLength = s1->length * 0.5f;
    const float radius = s1->radius;
    const Vector4 centre = asPoint(s1->points[0] + axis * halfLength);
    const Vector4 n = asDirection(*normal);
    const Vector4 probe = n * (-2.0f * radius);
    // Depth of a point below the side surface, measured along -normal over
    // the full sweep length so points near the ends meet the side, not a cap.
    auto probedDepth = [&](const Vector4& from, float* depth) {
        float t0 = 0.0f, t1 = 0.0f;
        int c0 = kNoCrossing, c1 = kNoCrossing;
        if (!collide3DLineWithCylinder(from, probe, centre, frame, s1->length, radius, t0, t1, c0, c1)) return false;
        *depth = 2.0f * radius * t1;
        return true;
    };

    const int count = s2->count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints : s2->count;
    const int edges = count >= 3 ? count : 1;
    unsigned written = 0;
    for (int l = 0; l < edges && written < maxContacts; ++l) {
        const Vector4 s = s2->points[l];
        const Vector4 end = count >= 3 ? s2->points[(l + 1) % count] : (count == 2 ? s2->points[1] : s2->points[0]);
        const Vector4 e = asDirection(end - s);
        float t[2] = {0.0f, 0.0f};
        int code[2] = {kNoCrossing, kNoCrossing};
        if (!collide3DLineWithCylinder(s, e, centre, frame, halfLength, radius, t[0], t[1], code[0], code[1]))
            continue;
        const Vector4 q = asPoint(s + e * ((t[0] + t[1]) * 0.5f));
        float depth = 0.0f;
        if (probedDepth(q, &depth) &&
            addManifoldContact(g1, g2, q, n, depth, contacts, written, firstContact, flag))
            ++written;
        for (int i = 0; i < 2 && written < maxContacts; ++i) {
            const Vector4 r = asPoint(s + e * t[i]);
            depth = 0.0f;
            if (!(t[i] > 0.0f && t[i] < 1.0f && code[i] == 1) && !probedDepth(r, &depth)) depth = 0.0f;
            if (addManifoldContact(g1, g2, r, n, depth, contacts, written, firstContact, flag)) ++written;
        }
    }
    return written;
}

const ManifoldGeneratorEntry g_manifoldGenerator[4][4] = {
    /* plane   */ {{nullptr, 0}, {polygonPlaneManifold, 1}, {circlePlaneManifold, 1}, {nullptr, 0}},
    /* polygon */
    {{polygonPlaneManifold, 0}, {polygonPolygonManifold, 0}, {circlePolygonManifold, 1}, {sweptCirclePolygonManifold, 1}},
    /* circle  */ {{circlePlaneManifold, 0}, {circlePolygonManifold, 0}, {circleCircleManifold, 0}, {nullptr, 0}},
    /* swept   */ {{nullptr, 0}, {sweptCirclePolygonManifold, 0}, {nullptr, 0}, {nullptr, 0}},
};

namespace {

// A swept circle lying against a flat feature touches it along one line.
void flatten(GeometryContactShape* s) {
    s->points[0] = asPoint(s->points[0] + s->normal * s->radius);
    s->points[1] = asPoint(s->points[0] + s->axis * s->length);
    s->count = 2;
    s->radius = 0.0f;
    s->hasFace = 0;
    s->type = ContactShape_Polygon;
}

// Clips the two facing features; complete is set when the result stands
// without the narrow phase's own contact.
unsigned manifoldFromShapes(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB, ContactShapeFunction shapeA,
                            ContactShapeFunction shapeB, const Vector4& towardsA, PhysicsContact* contacts,
                            unsigned maxContacts, PhysicsContact* firstContact, void* dataA, void* dataB, bool flag,
                            bool* complete) {
    *complete = false;
    GeometryContactShape a, b;
    const Vector4 towardsB = -towardsA;
    if (shapeA == nullptr || shapeB == nullptr || !shapeA(geomA, &towardsB, &a, dataA) ||
        !shapeB(geomB, &towardsA, &b, dataB))
        return 0;
    if (a.type > ContactShape_SweptCircle || b.type > ContactShape_SweptCircle) return 0;

    const bool sweptA = a.type == ContactShape_SweptCircle, sweptB = b.type == ContactShape_SweptCircle;
    if (sweptA && sweptB)
        flatten(&b);
    else if (sweptA && b.hasFace)
        flatten(&a);
    else if (sweptB && a.hasFace)
        flatten(&b);

    // Exactly one side keeps its face: the one that gives the normal.
    Vector4 m;
    if (!a.hasFace && !b.hasFace) return 0;
    if (a.hasFace && !b.hasFace) {
        m = a.normal;
    } else if (!a.hasFace) {
        m = b.normal;
    } else if (geomA->m_rigidBody == nullptr) {
        m = a.normal;
        b.hasFace = 0;
    } else if (geomB->m_rigidBody == nullptr) {
        m = b.normal;
        a.hasFace = 0;
    } else if (std::fabs(dot(asDirection(a.normal), towardsA)) > std::fabs(dot(asDirection(b.normal), towardsA))) {
        m = a.normal;
        b.hasFace = 0;
    } else {
        m = b.normal;
        a.hasFace = 0;
    }
    m = asDirection(m);
    if (dot(m, towardsA) < 0.0f) m = -m;

    const int countA = a.count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints : a.count;
    const int countB = b.count > GeometryContactShape::kMaxPoints ? GeometryContactShape::kMaxPoints : b.count;
    for (int i = 0; i < countA; ++i) a.points[i] = asPoint(a.points[i] - m * a.margin);
    for (int i = 0; i < countB; ++i) b.points[i] = asPoint(b.points[i] + m * b.margin);

    const ManifoldGeneratorEntry& entry = g_manifoldGenerator[a.type][b.type];
    if (entry.generate == nullptr) return 0;
    const bool segment = (a.type == ContactShape_Polygon && a.count == 2 && b.type != ContactShape_SweptCircle) ||
                         (b.type == ContactShape_Polygon && b.count == 2 && a.type != ContactShape_SweptCircle);
    const long already = firstContact != nullptr ? contacts - firstContact : 0;
    unsigned k;
    if (entry.swapShapes) {
        const Vector4 reversed = -m;
        k = entry.generate(geomB, geomA, &b, &a, &reversed, contacts, maxContacts, firstContact, flag);
    } else {
        k = entry.generate(geomA, geomB, &a, &b, &m, contacts, maxContacts, firstContact, flag);
    }
    *complete = (segment && k > 0) || (!segment && already + static_cast<long>(k) > 2) || k == maxContacts;
    return k;
}

}  // namespace

unsigned generateContactManifold(const PhysicsGeometry* geomA, const PhysicsGeometry* geomB,
                                 ContactShapeFunction shapeA, ContactShapeFunction shapeB, const Vector4* point,
                                 const Vector4* normal, float depth, PhysicsContact* contacts, unsigned maxContacts,
                                 PhysicsContact* firstContact, void* dataA, void* dataB, bool flag) {
    if (maxContacts == 0) return 0;
    bool complete = false;
    const unsigned k = manifoldFromShapes(geomA, geomB, shapeA, shapeB, asDirection(*normal), contacts, maxContacts,
                                          firstContact, dataA, dataB, flag, &complete);
    if (complete) return k;
    // The narrow phase's own contact completes (or stands in for) the manifold.
    return addManifoldContact(geomA, geomB, *point, *normal, depth, contacts, k, firstContact, flag) ? k + 1 : k;
}

}  // namespace PhysicsCollisionFunctions

}  // namespace Physics
