// A few hundred moving shapes stepped through the collision stages with
// 0, 1, 4 and 8 collision workers: the pairs, contacts and solver rows of
// every step must be the same bit for bit whatever the number of workers.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "PhysicsTestWorld.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoThread.h"
#include "core/parallel/VoWorker.h"
#include "core/parallel/VoWorkerSet.h"
#include "physics/internal/Physics_Contact.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Material.h"

using namespace Physics;
using namespace PhysicsTest;

namespace {

// Closed-form stand-ins for table cells that have no routine yet.
void fillContact(PhysicsContact* c, const PhysicsGeometry* first, const PhysicsGeometry* second, const Vector4& point,
                 const Vector4& normal, float depth) {
    const bool swap = first->m_rigidBody == nullptr;
    c->m_geometryA = swap ? second : first;
    c->m_geometryB = swap ? first : second;
    c->m_bodyA = c->m_geometryA->m_rigidBody;
    c->m_bodyB = c->m_geometryB->m_rigidBody;
    c->m_otherIsFixed = swap ? 1 : 0;
    c->m_normal = swap ? -normal : normal;
    c->m_point = point;
    c->m_depth = depth;
    c->m_maxImpulse = FLT_MAX;
    c->m_contactFlags = swap ? PhysicsContact::kSwapped : 0;
}

int sphereSphere(const PhysicsGeometry* first, const PhysicsGeometry* second, PhysicsContact* contacts, unsigned,
                 Vector4*, const Matrix4*, const Matrix4* firstPose, const Matrix4*, const Matrix4* secondPose,
                 PhysicsIntersectionUnit*) {
    const float r1 = static_cast<const PhysicsGeometry_Sphere*>(first)->m_radius + first->m_shellThickness;
    const float r2 = static_cast<const PhysicsGeometry_Sphere*>(second)->m_radius + second->m_shellThickness;
    Vector4 d = firstPose->getCol3() - secondPose->getCol3();
    d.setW(0.0f);
    const float dist = length(d);
    if (dist > r1 + r2 || dist < 1e-6f) return 0;
    const Vector4 n = d / dist;
    fillContact(contacts, first, second, secondPose->getCol3() + n * r2, n, r1 + r2 - dist);
    return 1;
}

int spherePlane(const PhysicsGeometry* first, const PhysicsGeometry* second, PhysicsContact* contacts, unsigned,
                Vector4*, const Matrix4*, const Matrix4* firstPose, const Matrix4*, const Matrix4* secondPose,
                PhysicsIntersectionUnit*) {
    const float r = static_cast<const PhysicsGeometry_Sphere*>(first)->m_radius + first->m_shellThickness;
    const Vector4 n = *secondPose * static_cast<const PhysicsGeometry_Plane*>(second)->m_planeNormal;
    Vector4 rel = firstPose->getCol3() - secondPose->getCol3();
    rel.setW(0.0f);
    const float height = dot(rel, n);
    if (height > r) return 0;
    fillContact(contacts, first, second, firstPose->getCol3() - n * height, n, r - height);
    return 1;
}

void fillMissingRoutines(PhysicsCollisionSystem& s) {
    if (s.m_narrowPhaseTable[Geometry_Sphere][Geometry_Sphere].m_collide == nullptr)
        s.m_narrowPhaseTable[Geometry_Sphere][Geometry_Sphere].m_collide = sphereSphere;
    for (auto* cell : {&s.m_narrowPhaseTable[Geometry_Sphere][Geometry_Plane], &s.m_narrowPhaseTable[Geometry_Plane][Geometry_Sphere]})
        if (cell->m_collide == nullptr) cell->m_collide = spherePlane;
}

struct Fnv {
    std::uint64_t value = 1469598103934665603ull;
    void bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    void f(float x) { bytes(&x, sizeof x); }
    void u(std::uint64_t x) { bytes(&x, sizeof x); }
    void v(const Vector4& x) {
        for (int i = 0; i < 4; ++i) f(x.getElem(i));
    }
};

// A set of collision workers, each on its own thread.
struct Workers {
    explicit Workers(unsigned count) : pool(vorn::VoAllocInitialiser(0, "collision", nullptr)), set(pool, 65536) {
        for (unsigned i = 0; i < count; ++i) {
            threads.push_back(std::make_unique<vorn::VoThread>("collision"));
            workers.push_back(std::make_unique<vorn::VoWorker>(pool, "collision", nullptr));
            EXPECT_EQ(set.addWorker(*workers.back()), vorn::VO_EOK);
        }
        for (unsigned i = 0; i < count; ++i) EXPECT_EQ(workers[i]->start(*threads[i]), vorn::VO_EOK);
    }
    ~Workers() {
        workers.clear();  // each waits for its loop to end
        threads.clear();
    }
    vorn::VoMemorySystem pool;
    vorn::VoWorkerSet set;
    std::vector<std::unique_ptr<vorn::VoThread>> threads;
    std::vector<std::unique_ptr<vorn::VoWorker>> workers;
};

class Scene {
public:
    static constexpr int kSteps = 40;

    explicit Scene(vorn::VoWorkerSet* set)
        : m_world([set] {
              PhysicsCollisionSystem_Init init = gameInit(20000);
              init.contactCapacity = 160000;  // no unit runs out, however the pairs fall to the jobs
              init.collisionWorkerSet = set;
              return init;
          }(),
                  64u << 20) {
        fillMissingRoutines(m_world.system());
        std::mt19937 rng(77);
        std::uniform_real_distribution<float> pos(-12.0f, 12.0f), unit(0.0f, 1.0f);
        PhysicsGeometry_Init planeInit;
        planeInit.world = &m_world.world;
        m_fixed.m_worldMatrix = Matrix4::identity();
        addStatic(make<PhysicsGeometry_Plane>(&planeInit, Vector4(0, 1, 0, 0)), Vector4(0, 0, 0, 1));
        for (int i = 0; i < 320; ++i) {
            const Vector4 p(pos(rng), 0.2f + unit(rng) * 3.0f, pos(rng), 1.0f);
            const float kind = unit(rng);
            PhysicsGeometry_Init init;
            init.world = &m_world.world;
            if (kind < 0.1f) {
                // Static spheres and boxes of the scenery.
                if (unit(rng) < 0.5f)
                    addStatic(make<PhysicsGeometry_Sphere>(&init, 0.3f + unit(rng)), p);
                else
                    addStatic(make<PhysicsGeometry_OBB>(&init, Vector4(0.5f, 0.5f, 0.5f, 0.0f)), p);
                continue;
            }
            const bool asleep = kind < 0.2f;
            PhysicsRigidBody* body = m_world.addBody(p, !asleep);
            if (asleep) {
                m_islands.push_back(std::make_unique<PhysicsIsland>());
                m_islands.back()->m_firstBody = body;
                body->m_island = m_islands.back().get();
                body->m_inIsland = 1;
            }
            PhysicsGeometry* g = unit(rng) < 0.8f
                                     ? static_cast<PhysicsGeometry*>(make<PhysicsGeometry_Sphere>(&init, 0.2f + unit(rng)))
                                     : make<PhysicsGeometry_OBB>(&init, Vector4(0.3f, 0.6f, 0.4f, 0.0f));
            body->addGeometryToBody(g, false);
            body->setPosition(p);
            m_world.system().insertGeometryIntoBroadphase(g, nullptr);
            m_motion.push_back({body, p, Vector4(pos(rng) * 0.2f, unit(rng), pos(rng) * 0.2f, 0.0f),
                                0.5f + unit(rng)});
        }
        for (std::size_t i = 0; i < m_geometries.size(); ++i) m_index[m_geometries[i]] = i;
    }
    ~Scene() {
        for (PhysicsGeometry* g : m_geometries) g->~PhysicsGeometry();
    }

    // One step: move the awake bodies, run the collision stages, wake the
    // touched islands; returns the hash of pairs, contacts and rows.
    std::uint64_t step(int n) {
        const float t = 0.05f * static_cast<float>(n);
        for (const Motion& m : m_motion) {
            if (!m.body->isActive()) continue;
            Vector4 p = m.base + m.amplitude * std::sin(m.rate * t);
            p.setW(1.0f);
            m.body->setPosition(p);
        }
        PhysicsCollisionSystem& s = m_world.system();
        s.m_pairsThisStep = 0;
        s.updateMultithreadedInformation();
        PhysicsRigidBody* first = m_world.world.getFirstActive();
        s.rebuildRigidbodyBroadphase(first);
        s.updateCCDStage1(m_world.world.m_ccdEnabled ? first : nullptr);
        s.updateStage2(first);
        PhysicsIsland* islands = nullptr;
        s.updateStage3(&islands);
        if (s.m_stage3StartedJobs) s.waitForCollisionJobs();

        Fnv h;
        h.u(s.m_pairsThisStep);
        std::vector<PhysicsContact*> contacts;
        for (BroadPhaseCollision* pair = s.m_collisionChain; pair != nullptr; pair = pair->m_nextInChain) {
            h.u(m_index.at(pair->m_first));
            h.u(m_index.at(pair->m_second));
            h.u(static_cast<std::uint64_t>(pair->m_contactCount));
            for (int i = 0; i < pair->m_contactCount; ++i) {
                PhysicsContact& c = pair->m_contacts[i];
                h.v(c.m_point);
                h.v(c.m_normal);
                h.f(c.m_depth);
                h.u(c.m_contactFlags);
                c.m_contactFlags = static_cast<std::uint8_t>(c.m_contactFlags | (i + 1 == pair->m_contactCount
                                                                                     ? PhysicsContact::kLastOfPair
                                                                                     : 0));
                contacts.push_back(&c);
            }
        }
        h.u(hashRows(contacts));
        for (PhysicsIsland* island = islands; island != nullptr; island = island->m_nextToWake) {
            for (PhysicsRigidBody* body = island->m_firstBody; body != nullptr; body = body->m_nextInIsland) {
                body->setActiveState(m_world.world.m_activeState);
                body->m_inIsland = 0;
            }
            ++m_woken;
        }
        m_contactsSeen += contacts.size();
        return h.value;
    }

    std::uint64_t hashRows(const std::vector<PhysicsContact*>& contacts) {
        std::vector<JacobianEntry> rows[JacobianInfo::kFamilyCount];
        for (auto& r : rows) r.resize(contacts.size() * 4 + 4);
        JacobianInfo info;
        info.m_inverseTimeStep = 20.0f;
        info.m_defaultErp = 0.2f;
        info.m_allowedPenetration = 0.01f;
        info.m_staticSlot = static_cast<std::int32_t>(m_world.bodies.size());
        PhysicsMixMaterial cache;
        info.m_materialMixCache = &cache;
        for (int f = 0; f < JacobianInfo::kFamilyCount; ++f) info.m_rows[f].m_next = rows[f].data();
        std::map<const PhysicsRigidBody*, std::int32_t> slot;
        for (std::size_t i = 0; i < m_world.bodies.size(); ++i) slot[m_world.bodies[i].get()] = std::int32_t(i);
        for (PhysicsContact* c : contacts) {
            c->m_slotA = slot.at(c->m_bodyA);
            c->m_slotB = c->m_bodyB != nullptr ? slot.at(c->m_bodyB) : -1;
            if (c->m_bodyB != nullptr)
                c->setJacobian2BodyInfo(&info);
            else
                c->setJacobian1BodyInfo(&info);
        }
        Fnv h;
        for (int f = 0; f < JacobianInfo::kFamilyCount; ++f)
            for (JacobianEntry* row = rows[f].data(); row != info.m_rows[f].m_next; ++row) {
                h.v(row->m_linearA);
                h.v(row->m_angularA);
                h.v(row->m_linearB);
                h.v(row->m_angularB);
                h.f(row->m_rhs);
                h.f(row->m_cfm);
                h.f(row->m_lowerLimit);
                h.f(row->m_upperLimit);
                h.u(std::uint64_t(std::uint32_t(row->m_velocitySlotA)) << 32 | std::uint32_t(row->m_velocitySlotB));
                h.u(row->m_groupCount);
            }
        m_rowsSeen += static_cast<std::size_t>(info.m_rows[JacobianInfo::kTwoBodyNormal].m_next - rows[0].data());
        return h.value;
    }

    // Before the world: its geometries point at them until they are destroyed.
    PhysicsFixedObject m_fixed;
    std::vector<std::unique_ptr<PhysicsIsland>> m_islands;
    // Static geometries that another thread takes out of and puts back into
    // the broad phase between steps.
    std::vector<PhysicsGeometry*> m_toggled;
    TestWorld m_world;
    std::vector<unsigned char> m_arena = std::vector<unsigned char>(512 * 400 + 64);
    std::vector<PhysicsGeometry*> m_geometries;
    std::size_t m_contactsSeen = 0;
    std::size_t m_rowsSeen = 0;
    int m_woken = 0;

private:
    struct Motion {
        PhysicsRigidBody* body;
        Vector4 base;
        Vector4 amplitude;
        float rate;
    };
    // Pairs order their members by address: geometries are laid out in
    // creation order in one block, so every run orders them alike.
    template <class Shape, class... Args>
    Shape* make(Args&&... args) {
        constexpr std::size_t kSlot = 512;
        static_assert(sizeof(Shape) <= kSlot, "slot too small");
        const auto base = (reinterpret_cast<std::uintptr_t>(m_arena.data()) + 63) & ~std::uintptr_t(63);
        void* at = reinterpret_cast<unsigned char*>(base) + kSlot * m_geometries.size();
        Shape* g = new (at) Shape(std::forward<Args>(args)...);
        m_geometries.push_back(g);
        return g;
    }
    void addStatic(PhysicsGeometry* g, const Vector4& position) {
        g->m_ownWorldMatrix = Matrix4::identity();
        g->m_ownWorldMatrix.setCol3(position);
        g->m_fixedObject = &m_fixed;
        g->m_nextGeometry = m_fixed.m_firstGeometry;
        m_fixed.m_firstGeometry = g;
        m_world.system().insertGeometryIntoBroadphase(g, nullptr);
        if (g->m_type != Geometry_Plane) m_toggled.push_back(g);
    }

    std::vector<Motion> m_motion;
    std::map<const PhysicsGeometry*, std::size_t> m_index;
};

std::vector<std::uint64_t> run(unsigned workerCount) {
    std::unique_ptr<Workers> workers = workerCount != 0 ? std::make_unique<Workers>(workerCount) : nullptr;
    Scene scene(workers != nullptr ? &workers->set : nullptr);
    EXPECT_EQ(scene.m_world.system().m_intersectionUnitCount, workerCount == 0 ? 1u : workerCount);
    EXPECT_EQ(scene.m_world.system().m_collisionJobCount, workerCount);
    std::vector<std::uint64_t> hashes;
    for (int n = 0; n < Scene::kSteps; ++n) hashes.push_back(scene.step(n));
    EXPECT_GT(scene.m_contactsSeen, 1000u);
    EXPECT_GT(scene.m_rowsSeen, 100u);
    EXPECT_GT(scene.m_woken, 0);
    return hashes;
}

}  // namespace

TEST(PhysicsCollisionScene, StepsAlikeOnAnyNumberOfCollisionWorkers) {
    const std::vector<std::uint64_t> single = run(0);
    for (const unsigned n : {1u, 4u, 8u}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint64_t> threaded = run(n);
        ASSERT_EQ(threaded.size(), single.size());
        for (std::size_t i = 0; i < single.size(); ++i) EXPECT_EQ(threaded[i], single[i]) << "step " << i;
    }
}

// Another thread takes static geometries out of the broad phase and puts
// them back between steps while eight workers collide; the steps match the
// same changes made on one thread.
TEST(PhysicsCollisionScene, InsertionsAndRemovalsFromAnotherThreadBetweenSteps) {
    const auto runWith = [](unsigned workerCount, bool fromAnotherThread) {
        std::unique_ptr<Workers> workers = workerCount != 0 ? std::make_unique<Workers>(workerCount) : nullptr;
        Scene scene(workers != nullptr ? &workers->set : nullptr);
        const auto toggle = [&scene](int n) {
            PhysicsCollisionSystem& s = scene.m_world.system();
            for (std::size_t i = static_cast<std::size_t>(n) % 3; i < scene.m_toggled.size(); i += 3) {
                PhysicsGeometry* g = scene.m_toggled[i];
                if (g->isInTree())
                    s.removeGeometryFromCollisionSystem(g);
                else
                    s.insertGeometryIntoBroadphase(g, nullptr);
            }
        };
        std::mutex mutex;
        std::condition_variable changed;
        int requested = -1, done = -1;
        std::thread other;
        if (fromAnotherThread)
            other = std::thread([&] {
                for (int n = 0; n < Scene::kSteps; ++n) {
                    std::unique_lock<std::mutex> lock(mutex);
                    changed.wait(lock, [&] { return requested >= n; });
                    lock.unlock();
                    toggle(n);
                    lock.lock();
                    done = n;
                    changed.notify_all();
                }
            });
        std::vector<std::uint64_t> hashes;
        for (int n = 0; n < Scene::kSteps; ++n) {
            hashes.push_back(scene.step(n));
            if (!fromAnotherThread) {
                toggle(n);
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex);
            requested = n;
            changed.notify_all();
            changed.wait(lock, [&] { return done >= n; });
        }
        if (other.joinable()) other.join();
        return hashes;
    };
    const std::vector<std::uint64_t> expected = runWith(0, false);
    const std::vector<std::uint64_t> got = runWith(8, true);
    EXPECT_EQ(got, expected);
    // The toggling changes what collides.
    EXPECT_NE(expected, run(0));
}
