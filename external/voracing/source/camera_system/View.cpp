#include "camera_system/View.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "camera_system/CameraParameterSerialiser.h"
#include "camera_system/CameraText.h"
#include "camera_system/VoCamera.h"
#include "Vehicle.h"
#include "VehicleSystem.h"
#include "physics_vehicle/Car.h"
#include "core/kernel/VoString.h"

namespace voRacing {

using namespace Vectormath::Aos;
using vorn::VoPagedBuffer;

const ViewUpdateInfo ViewUpdateInfo::Invalid = {0.0f, 0.0f, false, nullptr, 1.0f};

namespace {

constexpr float kTwoPi = 6.2831855f;

VoPagedBuffer::DirectionHint hintOf(bool directionHint) {
    return directionHint ? VoPagedBuffer::Backward : VoPagedBuffer::Forward;
}

}  // namespace

View::View() : m_postProcessInUse(postProcess) { vorn::voStrCopy(m_identifier, "Invalid Identifier", kNameCapacity); }

void View::setPhysicsWorld(vorn::VoPhysicsWorld* world, vorn::VoPhysicsRigidBody* box,
                           vorn::VoPhysicsRigidBody* sphere) {
    m_physicsWorld = world;
    m_collisionBox = box;
    m_collisionSphere = sphere;
}

void View::reset() { m_obstructed = false; }

void View::serialiseParameters(CameraParameterSerialiser& s) {
    renderParticlesBeforeGrass = false;
    s.serialise("isHidden", isHidden);
    s.serialise("isLocked", isLocked);
    s.serialise("isSpectator", isSpectator);
    s.serialise("freeLookAllowed", freeLookAllowed);
    s.serialise("renderParticlesBeforeGrass", renderParticlesBeforeGrass);
    isEyefinitySafe = false;
    s.serialise("isEyefinitySafe", isEyefinitySafe);
    s.serialise("nearPlane", nearPlane);
    s.serialise("fov", fov);
    s.serialise("thumbTweakAllowed", thumbTweakAllowed);
    s.serialise("postProcess", postProcess, false);
    if (!s.serialise("postProcessNight", postProcessNight, false))
        vorn::voStrCopy(postProcessNight, postProcess, kNameCapacity);
}

void View::setSource(const Viewable* viewable) {
    if (viewable == m_source) return;
    m_source = viewable;
    onSourceChanged();
}

void View::setIdentifier(const char* ident) {
    vorn::voStrCopy(m_identifier, ident, kNameCapacity);
    m_identifierHash = cameraNameHash(m_identifier);
}

void View::copyDataToCamera(vorn::VoCamera& camera) const {
    const ViewStateDataBase& s = getViewStateData();
    // Blended orientations are not unit length.
    const float size = length(s.orientation);
    const Matrix3 rotation(size > 0.0f ? s.orientation * (1.0f / size) : Quat::identity());
    camera.m_left = Vector4(rotation.getCol0());
    camera.m_up = Vector4(rotation.getCol1());
    camera.m_direction = Vector4(rotation.getCol2());
    camera.m_position = Vector4(s.position, camera.m_position.getW());
    if (s.fov > 0.0f && s.fov <= kTwoPi) camera.m_fov = s.fov;
    camera.m_near = s.nearPlane;
    camera.m_velocity = Vector4(s.velocity);
}

namespace {

// Whether the segment from start along delta meets the box from -h to h.
bool segmentHitsBox(const Vector3& start, const Vector3& delta, const Vector3& h) {
    float enter = 0.0f, leave = 1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float s = start[axis], d = delta[axis], extent = h[axis];
        if (d == 0.0f) {
            if (s < -extent || s > extent) return false;
            continue;
        }
        float t0 = (-extent - s) / d, t1 = (extent - s) / d;
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0;
        if (t1 < leave) leave = t1;
        if (enter > leave) return false;
    }
    return true;
}

}  // namespace

float View::opacityAt(float d2, const TransparencySettings& settings) {
    const float nearDistance = settings.nearDistance, farDistance = settings.farDistance;
    if (d2 <= nearDistance * nearDistance) return settings.nearOpacity;
    if (!(farDistance > nearDistance) || d2 >= farDistance * farDistance) return settings.farOpacity;
    float w = (std::sqrt(d2) - nearDistance) / (farDistance - nearDistance);
    w = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
    const float shaped = std::pow(w, settings.power);
    return settings.farOpacity * shaped + (1.0f - shaped) * settings.nearOpacity;
}

void View::transparencyCheckOnSingleVehicle(Vehicle& vehicle, int player, const Vector3& position,
                                            const Vector3& segment, const TransparencySettings& settings) {
    if (vehicle.isRemovedFromPlay()) return;
    const Viewable& viewable = vehicle.getViewable();
    const Vector3 q = viewable.getPosition().getXYZ();
    const Vector3 middle(q.getX(), q.getY() + 0.5f * (position.getY() - q.getY()), q.getZ());
    float d2 = lengthSqr(position - middle);
    if (vehicle.getPhysicsCar()) {
        const Matrix3 toCar = transpose(viewable.getWorldMatrix().getUpper3x3());
        if (segmentHitsBox(toCar * (position - middle), toCar * segment, viewable.getHalfExtents().getXYZ()))
            d2 = 0.0f;
    }
    vehicle.setCollideTransparency(1.0f - opacityAt(d2, settings), Vehicle::TransparencyCollide,
                                   static_cast<unsigned int>(player));
}

void View::updateVehiclesTransparency(const Vector3& position, const Quat& orientation, float length,
                                      bool includeOwn, const TransparencySettings& settings) {
    if (!m_source || !m_transparencyActive) return;
    const float size = Vectormath::Aos::length(orientation);
    const Vector3 segment = Matrix3(size > 0.0f ? orientation * (1.0f / size) : Quat::identity()).getCol2() * length;
    Vehicle* own = const_cast<Vehicle*>(m_source->getVehicle());
    VehicleSystem* system = own ? own->getVehicleSystem() : nullptr;
    if (!system) return;
    int player = 0;
    for (int i = 0; i < system->getPlayerCount(); ++i) {
        const Vehicle* candidate = system->getWritablePlayerVehicle(i);
        if (candidate && &candidate->getViewable() == m_source) player = i;
    }
    bool ownListed = false;
    for (Vehicle* vehicle : system->getVehicles()) {
        if (vehicle == own) {
            ownListed = true;
            continue;
        }
        if (vehicle) transparencyCheckOnSingleVehicle(*vehicle, player, position, segment, settings);
    }
    if (!ownListed) return;
    if (includeOwn)
        transparencyCheckOnSingleVehicle(*own, player, position, segment, settings);
    else
        own->setCollideTransparency(0.0f, Vehicle::TransparencyCollide, static_cast<unsigned int>(player));
}

void View::serialise(IReplayBuffer& buffer, ViewStateDataBase& state) {
    buffer.writeVector3(state.position);
    buffer.writeCompactVector3(state.velocity, 500.0f);
    buffer.writeCompactQuat(state.orientation);
    // Fields of view up to 2 pi exceed 16 bits at this scale: they clamp.
    std::uint16_t fov = 0;
    if (state.fov > 0.0f) {
        const float scaled = state.fov * 20860.4375f;
        fov = scaled >= 65535.0f ? 65535 : static_cast<std::uint16_t>(scaled);
    }
    buffer.write(&fov, sizeof fov);
    std::uint16_t nearPlane = 0;
    if (state.nearPlane > 100.0f)
        nearPlane = 0xFFFE;
    else if (state.nearPlane > 0.0f)
        nearPlane = static_cast<std::uint16_t>(state.nearPlane * 655.35f);
    buffer.write(&nearPlane, sizeof nearPlane);
    std::uint8_t blend = 0;
    if (state.blendAmount > 1.0f)
        blend = 255;
    else if (state.blendAmount > 0.0f)
        blend = static_cast<std::uint8_t>(state.blendAmount * 255.0f);
    buffer.write(&blend, sizeof blend);
    buffer.write(&state.viewType, sizeof state.viewType);
    const std::uint8_t dof =
        state.dofFocusDistance != 0.0f || state.dofFalloff != 0.0f || state.dofBlurAmount != 0.0f ? 1 : 0;
    buffer.write(&dof, sizeof dof);
    if (dof) {
        buffer.write(&state.dofFocusDistance, sizeof(float));
        buffer.write(&state.dofFalloff, sizeof(float));
        buffer.write(&state.dofBlurAmount, sizeof(float));
    }
}

void View::deserialise(IReplayBuffer& buffer, bool directionHint, ViewStateDataBase& state) {
    const VoPagedBuffer::DirectionHint hint = hintOf(directionHint);
    buffer.readVector3(state.position, hint);
    buffer.readCompactVector3(state.velocity, 500.0f, hint);
    buffer.readCompactQuat(state.orientation, hint);
    std::uint16_t fov = 0, nearPlane = 0;
    std::uint8_t blend = 0, dof = 0;
    buffer.read(&fov, sizeof fov, hint);
    buffer.read(&nearPlane, sizeof nearPlane, hint);
    buffer.read(&blend, sizeof blend, hint);
    buffer.read(&state.viewType, sizeof state.viewType, hint);
    buffer.read(&dof, sizeof dof, hint);
    state.fov = fov * 4.7937632e-5f;
    state.nearPlane = nearPlane * 0.0015259022f;
    state.blendAmount = blend * 0.003921569f;
    if (dof == 1) {
        buffer.read(&state.dofFocusDistance, sizeof(float), hint);
        buffer.read(&state.dofFalloff, sizeof(float), hint);
        buffer.read(&state.dofBlurAmount, sizeof(float), hint);
    } else {
        state.dofFocusDistance = state.dofFalloff = state.dofBlurAmount = 0.0f;
    }
}

void View::interpolateTo(IReplayBuffer& buffer, double t, bool directionHint, ViewStateDataBase& state) {
    ViewStateDataBase recorded;
    recorded.fov = 0.87266463f;
    recorded.nearPlane = 0.2f;
    deserialise(buffer, directionHint, recorded);
    const float f = static_cast<float>(t);
    auto mix = [f](float a, float b) { return a + (b - a) * f; };
    state.position = state.position + (recorded.position - state.position) * f;
    state.velocity = state.velocity + (recorded.velocity - state.velocity) * f;
    state.fov = mix(state.fov, recorded.fov);
    state.nearPlane = mix(state.nearPlane, recorded.nearPlane);
    state.blendAmount = mix(state.blendAmount, recorded.blendAmount);
    state.dofFocusDistance = mix(state.dofFocusDistance, recorded.dofFocusDistance);
    state.dofFalloff = mix(state.dofFalloff, recorded.dofFalloff);
    state.dofBlurAmount = mix(state.dofBlurAmount, recorded.dofBlurAmount);
    state.orientation = slerp(f, state.orientation, recorded.orientation);
}

// ---- NullCameraView --------------------------------------------------------------------------

const View::TransparencySettings NullCameraView::s_transparency = {2.5f, 0.2f, 2.7f, 1.0f, 1.0f};

NullCameraView::NullCameraView() {
    setIdentifier("NullCameraView");
    m_state.fov = 1.0471976f;
    m_state.nearPlane = 0.2f;
}

}  // namespace voRacing
