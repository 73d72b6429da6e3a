#pragma once
// Messages for the update task's queue "update_task" beyond the life-cycle
// ones the application posts.

#include <cstdint>
#include <cstring>

#include "ApplicationMessages.h"
#include "core/parallel/VoMessageQueue.h"

#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoSignal;
}
namespace voRacing {
class Vehicle;
class VehicleSystem;
}  // namespace voRacing

namespace TZK4 {

// The vehicle nearest the point among those with a car body that are
// neither remote players' cars (2) nor ghosts (3); a later vehicle wins only
// when strictly nearer. Null (distance 0) when none qualifies.
voRacing::Vehicle* nearestVehicle(const voRacing::VehicleSystem& vehicles, const Vectormath::Aos::Vector3& point,
                                  float& distance);

// A replay transition: the state to enter and how to enter it.
class UpdateMessage_ReplayState : public vorn::VoMessage {
public:
    const char* getId() const override { return "UpdateMessage_ReplayState"; }

    std::int32_t state = 0;
    std::int32_t unused = 0;
    bool setHighlightMode = false;
    std::int32_t highlightMode = 0;
    bool setDirection = false;
    // Leave the replay into live play at the replay's current time.
    bool jumpIn = false;
    bool instantReplay = false;
    bool terminalDamage = false;
    bool keepRecording = false;
    // The instant replay rewinds as a flashback.
    bool flashback = false;
};

}  // namespace TZK4

namespace TZK4::UpdateMessage {

using TZK4::PreparePersistentData;
using TZK4::PrepareFrontEndData;

class RenderTaskRaceUpdateablesReady : public vorn::VoMessage {
public:
    const char* getId() const override { return "RenderTaskRaceUpdateablesReady"; }
};

class StartLightsMessage : public vorn::VoMessage {
public:
    static constexpr std::int32_t kSequenceStarts = 0;
    static constexpr std::int32_t kGreen = 1;

    StartLightsMessage() = default;
    explicit StartLightsMessage(std::int32_t phase) : m_phase(phase) {}
    const char* getId() const override { return "StartLightsMessage"; }
    std::int32_t m_phase = 0;
};

class WashVehicle : public vorn::VoMessage {
public:
    WashVehicle() = default;
    explicit WashVehicle(std::int32_t liveryId) : m_liveryId(liveryId) {}
    const char* getId() const override { return "WashVehicle"; }
    std::int32_t m_liveryId = 0;
};

class ApplyServiceAreaSettings : public vorn::VoMessage {
public:
    const char* getId() const override { return "ApplyServiceAreaSettings"; }
};

// A quality or volume option from the front end: a 32-bit value read as an
// integer or a float by category, and the category's name.
class ChangeQualityMessage : public vorn::VoMessage {
public:
    static constexpr std::size_t kNameCapacity = 64;

    ChangeQualityMessage() { m_categoryName[0] = 0; }
    const char* getId() const override { return "ChangeQualityMessage"; }

    // A name that does not fit leaves the one held before.
    void setCategoryName(const char* name) {
        if (name && std::strlen(name) + 1 < kNameCapacity) std::memcpy(m_categoryName, name, std::strlen(name) + 1);
    }
    const char* getCategoryName() const { return m_categoryName; }

    void setIntValue(std::int32_t value) { std::memcpy(&m_value, &value, sizeof m_value); }
    void setFloatValue(float value) { std::memcpy(&m_value, &value, sizeof m_value); }
    std::int32_t getIntValue() const {
        std::int32_t value;
        std::memcpy(&value, &m_value, sizeof value);
        return value;
    }
    float getFloatValue() const {
        float value;
        std::memcpy(&value, &m_value, sizeof value);
        return value;
    }

private:
    std::uint32_t m_value = 0;
    char m_categoryName[kNameCapacity];
};

}  // namespace TZK4::UpdateMessage
