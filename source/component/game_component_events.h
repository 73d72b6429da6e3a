#pragma once
// Game events the game-mode objects receive, and how objects are named.

#include <cstdint>

namespace game {

class GameEvent {
public:
    virtual ~GameEvent() = default;
    virtual const char* getName() const = 0;
};

// The lights went green.
class StartRaceEvent : public GameEvent {
public:
    const char* getName() const override { return "StartRaceEvent"; }
};

namespace component {

struct ObjectId {
    std::int32_t value = -1;
    static const ObjectId c_invalidId;
    bool operator==(const ObjectId& other) const { return value == other.value; }
};
inline const ObjectId ObjectId::c_invalidId{-1};

}  // namespace component

// A track-side object was smashed, perhaps by the nearest car's driver.
class SmashObjectEvent : public GameEvent {
public:
    SmashObjectEvent(std::uint32_t entityId, component::ObjectId objectId, float distance)
        : m_entityId(entityId), m_objectId(objectId), m_distance(distance) {}
    const char* getName() const override { return "SmashObjectEvent"; }

    std::uint32_t m_entityId;
    component::ObjectId m_objectId;
    float m_distance;
};

}  // namespace game
