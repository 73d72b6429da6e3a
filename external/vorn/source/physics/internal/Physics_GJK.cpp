#include "physics/internal/Physics_GJK.h"

namespace Physics {

void SimplexSolver::reset() {
    m_numVertices = 0;
    for (int i = 0; i < 4; ++i) m_simplexVectorW[i] = m_simplexPointsA[i] = Vector4(0.0f);
    m_cachedValid = false;
    m_needsUpdate = true;
}

PhysicsGJK::PhysicsGJK() {
    for (Vector4& d : m_penetrationDirections) d = Vector4(0.0f);
}

void PhysicsGJK::reset() {
    m_simplexSolver.reset();
    m_rayCastSolver.m_numVertices = 0;
    m_rayCastSolver.m_maxVertexLengthSq = 0.0f;
}

}  // namespace Physics
