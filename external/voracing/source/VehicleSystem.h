#pragma once
// The race's vehicles as the cameras see them: every vehicle in index
// order and the local players' vehicles by player index.

#include <vector>

namespace voRacing {

class Vehicle;

class VehicleSystem {
public:
    const std::vector<Vehicle*>& getVehicles() const { return m_vehicles; }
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

private:
    std::vector<Vehicle*> m_vehicles;
    std::vector<Vehicle*> m_players;
};

}  // namespace voRacing
