#pragma once
// The physics world as the game drives it: built from an initialisation
// record, stepped in stages, with a geometry slot store that can be fixed
// while racing. The solver itself comes with the rigid-body library; until
// then a step only advances the stage counters and moves no body.

#include <cstdint>

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoIAllocPool;
class VoWorkerSet;
class VoPhysicsRigidBody;

// Hooks the physics library calls: profiling begin (name, number), end, and
// assertion failures (message). Null hooks are not called.
using VoPhysicsProfileBeginFn = void (*)(const char* name, unsigned int number);
using VoPhysicsProfileEndFn = void (*)();
using VoPhysicsAssertFn = void (*)(const char* message);

// Free (or wanted) slots per item kind; the fourth count is geometries.
struct VoPhysicsDataContents {
    static constexpr int kGeometryIndex = 3;
    std::uint32_t counts[8] = {};
};

struct VoPhysicsWorldInit {
    struct Solver {
        std::int32_t iterations = 1000;
        std::int32_t maxContacts = 1000;
        std::int32_t maxConstraintRows = 6000;
        float tolerance = 0.00001f;
        float relaxation = 0.2f;
        float slop = 0.001f;
        std::int32_t positionIterations = 20;
        float restitutionScale = 1.3f;
        float damping = 0.0f;
        float friction = 1.0f;
        float linearSleep = 0.02f;
        float angularSleep = 0.02f;
        float stiffness = 1.0f;
        std::int32_t substeps = 3;
    } solver;
    std::int32_t collision[8] = {};
    std::int32_t collisionFlags = 0;
    VoWorkerSet* collisionWorkers[2] = {};
    Vectormath::Aos::Vector4 broadPhaseMin{0.0f};
    Vectormath::Aos::Vector4 broadPhaseMax{0.0f};
    std::int32_t broadPhaseKind = 0;
    std::int32_t limits[6] = {};
    std::uint64_t reserved = 0;
    Vectormath::Aos::Vector4 gravity{0.0f};
    float maxSpeed = 0.0f;
    std::int32_t options[3] = {};
    std::int32_t islands[2] = {};
    std::int32_t fixedObjectCapacity = 0;
    std::int32_t rigidBodyCapacity = 0;
    std::int32_t meshCapacity = 0;
    std::int32_t meshesPerBlock = 0;
    std::int32_t geometryCapacity = 0;
    std::int32_t geometriesPerBlock = 0;
    std::int32_t constraintCapacity = 0;
    VoIAllocPool* worldPool = nullptr;
    VoIAllocPool* clothPool = nullptr;
    VoWorkerSet* solverWorkers = nullptr;
    VoWorkerSet* integratorWorkers = nullptr;
};

class VoPhysicsWorld {
public:
    // Stages of one step: the first takes the step, then one per call.
    static constexpr int kStageCount = 7;

    explicit VoPhysicsWorld(VoPhysicsWorldInit& init);
    ~VoPhysicsWorld() = default;
    VoPhysicsWorld(const VoPhysicsWorld&) = delete;
    VoPhysicsWorld& operator=(const VoPhysicsWorld&) = delete;

    void getItemsRemaining(VoPhysicsDataContents& remaining) const;
    // Takes geometry slots out of the free store for the race; a request
    // beyond what is free takes what is left.
    void reserveItems(VoPhysicsDataContents& wanted);
    void fixMemory() { m_memoryFixed = true; }
    void unfixMemory() { m_memoryFixed = false; }
    bool isMemoryFixed() const { return m_memoryFixed; }

    void updateToFirstStage(float step);
    // Outside a step (or past its last stage) these do nothing.
    void updateToNextStage();
    void updateRemainingStages();

    VoPhysicsRigidBody* getFirstActiveRigidBody() const { return nullptr; }
    // Between frames: the collision feedback of the frame is cleared and the
    // bodies' poses are handed to the renderer; no body reports feedback yet.
    void resetUpdateFeedback() {}
    void synchroniseWithRenderer(void* renderer) { (void)renderer; }

    const VoPhysicsWorldInit& getInit() const { return m_init; }
    int getCurrentStage() const { return m_stage; }
    std::uint32_t getCompletedSteps() const { return m_completedSteps; }
    float getLastStep() const { return m_lastStep; }
    std::uint32_t getReservedGeometries() const { return m_reservedGeometries; }

private:
    VoPhysicsWorldInit m_init;
    std::uint32_t m_freeGeometries;
    std::uint32_t m_reservedGeometries = 0;
    bool m_memoryFixed = false;
    int m_stage = 0;  // 0 between steps
    float m_lastStep = 0.0f;
    std::uint32_t m_completedSteps = 0;
};

}  // namespace vorn

extern vorn::VoPhysicsProfileBeginFn g_PhysicsProfileBeginFn;
extern vorn::VoPhysicsProfileEndFn g_PhysicsProfileEndFn;
extern vorn::VoPhysicsAssertFn g_PhysicsAssertFn;
