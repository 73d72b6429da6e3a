// The 12 x 12 narrow-phase table: which routine triple (collide, test,
// continuous) serves each pair of geometry types, and which pairs swap.

#include "physics/internal/Physics_BoxBox.h"
#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_ConvexNarrowPhase.h"
#include "physics/internal/Physics_MeshNarrowPhase.h"

#include <cstring>

namespace Physics {

namespace {

// Cells of the narrow-phase table: routine triple and whether the pair's
// second geometry goes first.
enum Triple : std::uint8_t { N, OO, CC, CP, CQ, CK, CV, PS, SS, QS, KS, XS };
struct Cell {
    Triple triple;
    bool swap;
};
constexpr Cell _ = {N, false};
constexpr Cell oo = {OO, false}, cc = {CC, false}, CCs = {CC, true}, cp = {CP, false}, CPs = {CP, true},
               cq = {CQ, false}, CQs = {CQ, true}, ck = {CK, false}, CKs = {CK, true}, cv = {CV, false},
               CVs = {CV, true}, ps = {PS, false}, PSs = {PS, true}, ss = {SS, false}, SSs = {SS, true},
               qs = {QS, false}, QSs = {QS, true}, ks = {KS, false}, KSs = {KS, true}, xs = {XS, false};

constexpr Cell kNarrowTable[Geometry_Count][Geometry_Count] = {
    /* OBB      */ {oo, cp, cq, CCs, CCs, CCs, CCs, CCs, _, ps, ck, cv},
    /* Plane    */ {CPs, _, _, CPs, CPs, CPs, CPs, CPs, _, ps, _, _},
    /* QuadTree */ {CQs, _, _, CQs, CQs, CQs, CQs, CQs, _, qs, _, _},
    /* Sphere   */ {cc, cp, cq, cc, CCs, CCs, CCs, CCs, _, ss, ck, cv},
    /* Capsule  */ {cc, cp, cq, cc, cc, CCs, CCs, CCs, _, ps, ck, cv},
    /* Cylinder */ {cc, cp, cq, cc, cc, cc, CCs, CCs, _, ps, ck, cv},
    /* Cone     */ {cc, cp, cq, cc, cc, cc, cc, CCs, _, ps, ck, cv},
    /* Hull     */ {cc, cp, cq, cc, cc, cc, cc, cc, _, ps, ck, cv},
    /* Height   */ {_, _, _, _, _, _, _, _, _, _, _, _},
    /* Soup     */ {PSs, PSs, QSs, SSs, PSs, PSs, PSs, PSs, _, xs, KSs, _},
    /* CQuad    */ {CKs, _, _, CKs, CKs, CKs, CKs, CKs, _, ks, _, _},
    /* vCQuad   */ {CVs, _, _, CVs, CVs, CVs, CVs, CVs, _, _, _, _},
};

// Routine triples by cell kind; kinds whose routines are not written yet
// leave their cells empty (the pair is never collided).
NarrowPhaseEntry routinesOf(Triple triple) {
    using namespace PhysicsCollisionFunctions;
    NarrowPhaseEntry e;
    switch (triple) {
    case OO:
        e.m_collide = narrowCollideOBBWithOBB;
        e.m_test = narrowTestConvexWithConvex;
        e.m_ccd = narrowCCDConvexWithConvex;
        break;
    case CC:
        e.m_collide = narrowCollideConvexWithConvex;
        e.m_test = narrowTestConvexWithConvex;
        e.m_ccd = narrowCCDConvexWithConvex;
        break;
    case CP:
        e.m_collide = narrowCollideConvexWithPlane;
        e.m_ccd = narrowCCDConvexWithPlane;
        break;
    case CK:
        e.m_collide = narrowCollideConvexWithCQuadTree;
        e.m_test = narrowTestConvexWithCQuadTree;
        e.m_ccd = narrowCCDConvexWithCQuadTree;
        break;
    case CV:
        e.m_collide = narrowCollideConvexWithVCQuadTree;
        e.m_test = narrowTestConvexWithVCQuadTree;
        e.m_ccd = narrowCCDConvexWithVCQuadTree;
        break;
    default:
        break;
    }
    return e;
}

}  // namespace

void PhysicsCollisionSystem::fillNarrowPhaseTable() {
    std::memset(static_cast<void*>(m_narrowPhaseTable), 0, sizeof(m_narrowPhaseTable));
    for (int a = 0; a < Geometry_Count; ++a) {
        for (int b = 0; b < Geometry_Count; ++b) {
            const Cell cell = kNarrowTable[a][b];
            m_narrowPhaseTable[a][b] = routinesOf(cell.triple);
            m_narrowPhaseTable[a][b].m_swapGeometries = cell.triple != N && cell.swap;
        }
    }
}

}  // namespace Physics
