#pragma once
// What every camera view shares: its fields and common parameters, the
// view state it produces each frame, the copy of that state into a camera
// record and the replay record of the state part all view types share.

#include <cstdint>

#include "Viewable.h"
#include "camera_system/IReplayBuffer.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoCamera;
class VoIAllocPool;
class VoPhysicsWorld;
class VoPhysicsRigidBody;
}  // namespace vorn

namespace voRacing {

class CameraParameterSerialiser;
class CameraPath;
class ParametersSetManager;
class Vehicle;
class VehicleSystem;

struct ViewStateDataBase {
    Vectormath::Aos::Quat orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vectormath::Aos::Vector3 position{0.0f};
    Vectormath::Aos::Vector4 sourceRelativePosition{0.0f};
    Vectormath::Aos::Vector3 velocity{0.0f};
    float fov = 0.0f;
    float nearPlane = 0.0f;
    float dofFocusDistance = 0.0f;
    float dofFalloff = 0.0f;
    float dofBlurAmount = 0.0f;
    const Viewable* viewable = nullptr;
    std::int32_t viewType = -1;
    float blendAmount = 0.0f;
};

// Large enough for the state of any view type.
struct ViewStateData : ViewStateDataBase {
    alignas(16) unsigned char extension[256] = {};
};

struct ViewUpdateInfo {
    float timeStep;
    float time;
    bool updateBlocked;
    VehicleSystem* vehicleSystem;
    float timeScale;

    static const ViewUpdateInfo Invalid;
};

class ViewAction {
public:
    enum Kind { FreeLook = 1, LookBack = 2 };
    virtual ~ViewAction() = default;
    std::int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    bool delivered = false;
};

class View {
public:
    struct TransparencySettings {
        float nearDistance, nearOpacity, farDistance, farOpacity, power;
    };
    static constexpr unsigned long kNameCapacity = 32;

    View();
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual void setPhysicsWorld(vorn::VoPhysicsWorld* world, vorn::VoPhysicsRigidBody* box,
                                 vorn::VoPhysicsRigidBody* sphere);
    virtual void notifySourceRBDestroyed() {}
    virtual void resetCameraBehaviour() {}
    virtual float getTimeActive() { return 0.0f; }
    virtual bool isActive() const { return false; }
    virtual void reset();
    virtual void onViewAction(const ViewAction&) {}
    virtual void updateDuringReplay(const ViewUpdateInfo&, ViewStateData&) {}
    virtual void updateActive(const ViewUpdateInfo&) {}
    virtual void serialiseParameters(CameraParameterSerialiser& serialiser);
    virtual float getDistortionEffectAmount() const { return 0.0f; }
    virtual const char* getViewTypeName() const = 0;
    virtual std::int32_t getTypeID() const = 0;
    virtual bool isCloned() const = 0;
    virtual bool isAlreadyUpdated() { return false; }
    virtual void resetViewDataUpdatedFlag() {}
    virtual bool isCorrectViewStateDataType(const ViewStateDataBase& state) const = 0;
    virtual View* clone(vorn::VoIAllocPool& pool, bool flag) = 0;
    virtual const ViewStateDataBase& getViewStateData() const = 0;
    virtual void copyViewStateData(ViewStateData& out) const = 0;
    virtual void setViewStateData(const ViewStateData& state) = 0;
    virtual void onViewDeactivate() = 0;
    virtual void onViewActivate() = 0;
    virtual void update(const ViewUpdateInfo& info) = 0;
    virtual void onJumpIn(bool) = 0;
    virtual void applyFreeLook(const ViewUpdateInfo& info, bool) = 0;
    virtual void serialise(IReplayBuffer& buffer) = 0;
    virtual void deserialise(IReplayBuffer& buffer, bool directionHint) = 0;
    virtual void interpolateTo(IReplayBuffer& buffer, double t, bool directionHint) = 0;
    virtual bool isValid() const { return true; }
    virtual void setIsGameModeDriftAttack(bool) {}
    virtual void onSourceChanged() {}

    void setSource(const Viewable* viewable);
    void setTarget(const Viewable* viewable) { m_target = viewable; }
    const Viewable* getSource() const { return m_source; }
    const Viewable* getTarget() const { return m_target; }

    // The state's orientation, position, valid field of view, near plane
    // and velocity into the record.
    void copyDataToCamera(vorn::VoCamera& camera) const;

    // Makes other cars see-through when they stand between the camera and
    // the viewed car or come too close to the camera.
    void updateVehiclesTransparency(const Vectormath::Aos::Vector3& position, const Vectormath::Aos::Quat& orientation,
                                    float length, bool includeOwn, const TransparencySettings& settings);
    static void transparencyCheckOnSingleVehicle(Vehicle& vehicle, int player, const Vectormath::Aos::Vector3& position,
                                                 const Vectormath::Aos::Vector3& segment,
                                                 const TransparencySettings& settings);
    // The opacity at that squared distance; a far distance not beyond the
    // near one acts as a step at the near distance.
    static float opacityAt(float distanceSquared, const TransparencySettings& settings);

    // The replay record of the shared state part.
    static void serialise(IReplayBuffer& buffer, ViewStateDataBase& state);
    static void deserialise(IReplayBuffer& buffer, bool directionHint, ViewStateDataBase& state);
    static void interpolateTo(IReplayBuffer& buffer, double t, bool directionHint, ViewStateDataBase& state);

    void setIdentifier(const char* ident);
    const char* getIdentifier() const { return m_identifier; }
    std::int32_t getIdentifierHash() const { return m_identifierHash; }

    vorn::VoPhysicsRigidBody* m_collisionBox = nullptr;
    vorn::VoPhysicsRigidBody* m_collisionSphere = nullptr;
    vorn::VoPhysicsWorld* m_physicsWorld = nullptr;
    float nearPlane = 0.2f;
    float fov = 45.0f;
    bool m_updateWhenInactive = false;
    char m_identifier[kNameCapacity];
    const char* m_postProcessInUse;
    char postProcess[kNameCapacity] = "";
    char postProcessNight[kNameCapacity] = "";
    const Viewable* m_target = nullptr;
    const Viewable* m_source = nullptr;
    const Viewable* m_secondTarget = nullptr;
    CameraPath* m_sourcePath = nullptr;
    CameraPath* m_targetPath = nullptr;
    CameraPath* m_rollPath = nullptr;
    View* m_alternates[3] = {};
    ParametersSetManager* m_parametersSetManager = nullptr;
    std::int32_t m_category = 2;
    std::int32_t m_transitionType = 0;
    std::int32_t m_transitionDirection = -1;
    float m_transitionDuration = 0.0f;
    float m_transitionStrength = 0.0f;
    float m_rainScale = 1.0f;
    std::int32_t m_alternateIndices[3] = {-1, -1, -1};
    std::int32_t m_identifierHash = 0;
    std::int32_t m_alternateHashes[3] = {};
    bool m_interior = false;
    bool m_hideHead = false;
    bool m_hideCharacters = false;
    bool m_hideCoDriver = false;
    bool m_chase = false;
    bool m_obstructed = false;
    bool isHidden = false;
    bool isLocked = false;
    bool isSpectator = false;
    bool renderParticlesBeforeGrass = false;
    bool freeLookAllowed = true;
    bool m_headView = false;
    bool m_suppressed = false;
    bool m_behaviour = false;
    bool m_transparencyActive = false;
    bool thumbTweakAllowed = true;
    bool isEyefinitySafe = true;
};

// The view manager's placeholder: the active view when no view is, and the
// carrier of the blended state during a blended change.
class NullCameraView : public View {
public:
    static const TransparencySettings s_transparency;

    NullCameraView();
    const char* getViewTypeName() const override { return "null"; }
    std::int32_t getTypeID() const override { return -1; }
    bool isCloned() const override { return false; }
    bool isCorrectViewStateDataType(const ViewStateDataBase&) const override { return true; }
    View* clone(vorn::VoIAllocPool&, bool) override { return nullptr; }
    const ViewStateDataBase& getViewStateData() const override { return m_state; }
    void copyViewStateData(ViewStateData& out) const override {
        static_cast<ViewStateDataBase&>(out) = m_state;
    }
    void setViewStateData(const ViewStateData&) override {}
    void onViewDeactivate() override {}
    void onViewActivate() override {}
    void update(const ViewUpdateInfo&) override {}
    void onJumpIn(bool) override {}
    void applyFreeLook(const ViewUpdateInfo&, bool) override {}
    void serialise(IReplayBuffer&) override {}
    void deserialise(IReplayBuffer&, bool) override {}
    void interpolateTo(IReplayBuffer&, double, bool) override {}

    // Written directly by the view manager.
    ViewStateDataBase m_state;
};

}  // namespace voRacing
