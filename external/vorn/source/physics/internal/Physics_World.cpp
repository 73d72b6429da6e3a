#include "physics/internal/Physics_World.h"

#include <new>

#include "core/memory/VoIAllocPool.h"
#include "physics/internal/Physics_CollisionSystem.h"
#include "physics/internal/Physics_Geometry.h"

namespace Physics {

PhysicsRigidBody::PhysicsRigidBody(PhysicsWorld* world) : m_world(world) {
    m_position = reinterpret_cast<Vector4*>(&m_comMatrix) + 3;
}

PhysicsRigidBody::~PhysicsRigidBody() {
    setActiveState(-1);
    while (m_firstGeometry != nullptr) removeGeometryFromBody(m_firstGeometry, false);
    if (m_world != nullptr) m_world->removeRigidBody(this);
}

void PhysicsRigidBody::addGeometryToBody(PhysicsGeometry* geometry, bool) {
    // Appended so that geometries keep their creation order.
    PhysicsGeometry** link = &m_firstGeometry;
    while (*link != nullptr) link = &(*link)->m_nextGeometry;
    *link = geometry;
    geometry->m_nextGeometry = nullptr;
    geometry->m_rigidBody = this;
}

void PhysicsRigidBody::removeGeometryFromBody(PhysicsGeometry* geometry, bool) {
    PhysicsGeometry** link = &m_firstGeometry;
    while (*link != nullptr && *link != geometry) link = &(*link)->m_nextGeometry;
    if (*link == nullptr) return;
    *link = geometry->m_nextGeometry;
    geometry->m_nextGeometry = nullptr;
    determineMassAndInertia();
}

void PhysicsRigidBody::determineMassAndInertia() {
    using Vectormath::Aos::Matrix3;
    float mass = 0.0f;
    Matrix3 inertia(0.0f);
    for (PhysicsGeometry* g = m_firstGeometry; g != nullptr; g = g->m_nextGeometry) {
        if (g->flag(PhysicsGeometry::kPhantom)) continue;
        const float m = g->flag(PhysicsGeometry::kMassFromDensity) ? g->calculateMass(g->m_massOrDensity)
                                                                   : g->m_massOrDensity;
        Matrix4 tensor = Matrix4::identity();
        g->calculateInertia(m, &tensor);
        Matrix3 local = tensor.getUpper3x3();
        if (g->flag(PhysicsGeometry::kHasLocalTransform)) {
            const Matrix3 r = g->m_localTransform.getUpper3x3();
            local = r * local * Vectormath::Aos::transpose(r);
        }
        mass += m;
        inertia = inertia + local;
    }
    m_mass = mass;
    m_inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f;
    m_localInertia = inertia;
}

void PhysicsRigidBody::setActiveState(int state) {
    if (m_world == nullptr || state == m_activeListIndex) return;
    if (m_activeListIndex >= 0) {
        const int list = m_activeListIndex;
        if (m_prevActive != nullptr)
            m_prevActive->m_nextActive = m_nextActive;
        else
            m_world->m_activeHead[list] = m_nextActive;
        if (m_nextActive != nullptr)
            m_nextActive->m_prevActive = m_prevActive;
        else
            m_world->m_activeTail[list] = m_prevActive;
        m_nextActive = m_prevActive = nullptr;
        m_activeListIndex = -1;
    }
    if (state != 0 && state != 1) return;
    m_activeListIndex = state;
    m_prevActive = m_world->m_activeTail[state];
    m_nextActive = nullptr;
    if (m_prevActive != nullptr)
        m_prevActive->m_nextActive = this;
    else
        m_world->m_activeHead[state] = this;
    m_world->m_activeTail[state] = this;
}

void PhysicsRigidBody::setPosition(const Vector4& position) {
    m_previousPosition = *m_position;
    *m_position = position;
    Matrix4 pose = m_comMatrix;
    for (PhysicsGeometry* g = m_firstGeometry; g != nullptr; g = g->m_nextGeometry)
        g->m_ownWorldMatrix = g->flag(PhysicsGeometry::kHasLocalTransform) ? pose * g->m_localTransform : pose;
}

PhysicsWorld::PhysicsWorld(vorn::VoIAllocPool* pool, PhysicsCollisionSystem_Init* collisionInit) : m_pool(pool) {
    if (pool == nullptr || collisionInit == nullptr) return;
    void* memory = pool->allocate(sizeof(PhysicsCollisionSystem), alignof(PhysicsCollisionSystem));
    if (memory == nullptr) return;
    collisionInit->world = this;
    m_collisionSystem = new (memory) PhysicsCollisionSystem(collisionInit);
}

PhysicsWorld::~PhysicsWorld() {
    if (m_collisionSystem != nullptr) {
        PhysicsCollisionSystem* system = m_collisionSystem;
        m_collisionSystem = nullptr;
        system->~PhysicsCollisionSystem();
        m_pool->deallocate(system);
    }
}

void PhysicsWorld::addRigidBody(PhysicsRigidBody* body) {
    PhysicsRigidBody** link = &m_firstBody;
    while (*link != nullptr) link = &(*link)->m_nextBody;
    *link = body;
    body->m_nextBody = nullptr;
}

void PhysicsWorld::removeRigidBody(PhysicsRigidBody* body) {
    PhysicsRigidBody** link = &m_firstBody;
    while (*link != nullptr && *link != body) link = &(*link)->m_nextBody;
    if (*link == body) *link = body->m_nextBody;
    body->m_nextBody = nullptr;
    if (m_cursorBody == body) {
        m_cursorBody = nullptr;
        m_cursorGeometry = nullptr;
    }
}

void PhysicsWorld::addFixedObject(PhysicsFixedObject* object) {
    object->m_nextFixedObject = m_firstFixedObject;
    m_firstFixedObject = object;
}

void PhysicsWorld::advanceGeometryCursor() {
    if (m_cursorGeometry != nullptr) m_cursorGeometry->setFlag(PhysicsGeometry::kCursorMarked, false);
    PhysicsGeometry* next = m_cursorGeometry != nullptr ? m_cursorGeometry->m_nextGeometry : nullptr;
    PhysicsRigidBody* body = m_cursorBody;
    if (next == nullptr) {
        // The first geometry of the next body that has one, wrapping once.
        PhysicsRigidBody* start = body != nullptr ? body->m_nextBody : m_firstBody;
        body = nullptr;
        for (int pass = 0; pass < 2 && next == nullptr; ++pass) {
            for (PhysicsRigidBody* b = pass == 0 ? start : m_firstBody; b != nullptr; b = b->m_nextBody)
                if (b->m_firstGeometry != nullptr) {
                    body = b;
                    next = b->m_firstGeometry;
                    break;
                }
        }
    }
    m_cursorBody = body;
    m_cursorGeometry = next;
    if (next != nullptr) next->setFlag(PhysicsGeometry::kCursorMarked, true);
}

void PhysicsWorld::putMatrixInTermsOfOther(Matrix4* out, const Matrix4* a, const Matrix4* b) {
    const Matrix4 pa = a != nullptr ? *a : Matrix4::identity();
    const Vectormath::Aos::Matrix3 bt = Vectormath::Aos::transpose(b->getUpper3x3());
    const Vectormath::Aos::Matrix3 r = bt * pa.getUpper3x3();
    *out = Matrix4(r, bt * (pa.getTranslation() - b->getTranslation()));
}

unsigned long PhysicsWorld::padSize(unsigned long size, unsigned long alignment) {
    if (alignment != 0 && size % alignment != 0) return alignment * (size / alignment + 1);
    return size;
}

}  // namespace Physics
