#pragma once
// The race's vehicles as the cameras see them: every vehicle in index
// order and the local players' vehicles by player index. Stepped by the
// update task; no vehicle is loaded into it by the task yet, so its update
// has nothing to move.

#include <vector>

#include "ViewManagerSystem.h"
#include "core/kernel/VoString.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class GameFFB;
class Input2;
class Vehicle;

class VehicleSystem : public vorn::VoUpdateable {
public:
    VehicleSystem() = default;
    VehicleSystem(vorn::VoIAllocPool& pool, vorn::VoIAllocPool& temporaryPool, const vorn::VoStringBase& name,
                  bool mechanicsEditor, GameFFB* gameFFB, Input2* input)
        : m_pool(&pool), m_temporaryPool(&temporaryPool), m_mechanicsEditor(mechanicsEditor), m_gameFFB(gameFFB),
          m_input(input) {
        m_broadcasterName = name.c_str();
    }
    VehicleSystem(const VehicleSystem&) = delete;
    VehicleSystem& operator=(const VehicleSystem&) = delete;

    void update(const double&) override {}

    const std::vector<Vehicle*>& getVehicles() const { return m_vehicles; }
    int getVehicleCount() const { return static_cast<int>(m_vehicles.size()); }
    int getVehicleIndex(const Vehicle& vehicle) const {
        for (std::size_t i = 0; i < m_vehicles.size(); ++i)
            if (m_vehicles[i] == &vehicle) return static_cast<int>(i);
        return -1;
    }
    int getPlayerCount() const { return static_cast<int>(m_players.size()); }
    // Null out of range.
    Vehicle* getWritablePlayerVehicle(int player) const {
        return player >= 0 && static_cast<std::size_t>(player) < m_players.size() ? m_players[player] : nullptr;
    }

    void addVehicle(Vehicle& vehicle) { m_vehicles.push_back(&vehicle); }
    void addPlayerVehicle(Vehicle& vehicle) { m_players.push_back(&vehicle); }
    // Takes the vehicle at the index out of both lists; null out of range.
    Vehicle* removeVehicle(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_vehicles.size()) return nullptr;
        Vehicle* vehicle = m_vehicles[index];
        m_vehicles.erase(m_vehicles.begin() + index);
        for (std::size_t i = 0; i < m_players.size(); ++i)
            if (m_players[i] == vehicle) {
                m_players.erase(m_players.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        return vehicle;
    }

    bool getMechEditorEnabled() const { return m_mechanicsEditor; }
    GameFFB* getGameFFB() const { return m_gameFFB; }
    Input2* getInput() const { return m_input; }
    const char* getBroadcasterName() const { return m_broadcasterName.c_str(); }
    ViewManagerSystem& getViewManagerSystem() { return m_viewManagerSystem; }
    // Between frames, and per physics step for force feedback; nothing to
    // hand over or feel while no vehicle is loaded.
    void singleThreadedUpdate(double frameTime) { (void)frameTime; }
    void updateFFB(double step) { (void)step; }

private:
    std::vector<Vehicle*> m_vehicles;
    std::vector<Vehicle*> m_players;
    [[maybe_unused]] vorn::VoIAllocPool* m_pool = nullptr;
    [[maybe_unused]] vorn::VoIAllocPool* m_temporaryPool = nullptr;
    bool m_mechanicsEditor = false;
    GameFFB* m_gameFFB = nullptr;
    Input2* m_input = nullptr;
    vorn::VoStringStatic<32> m_broadcasterName;
    ViewManagerSystem m_viewManagerSystem;
};

}  // namespace voRacing
