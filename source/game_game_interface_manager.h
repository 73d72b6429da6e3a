#pragma once
// The game interface of the current mode: the network game's in a network
// game, else the local one.

#include "game_local_game_interface.h"
#include "network/tzk4_net_manager.h"

namespace game {

class GameInterfaceManager {
public:
    GameInterfaceManager(LocalGameInterface* localGameInterface, TZK4::NetManager* netManager)
        : m_localGameInterface(localGameInterface), m_netManager(netManager) {}
    GameInterfaceManager(const GameInterfaceManager&) = delete;
    GameInterfaceManager& operator=(const GameInterfaceManager&) = delete;

    // No network game interface is made yet: a network game has none.
    LocalGameInterface* getCurrentGameInterface() const {
        if (m_netManager && m_netManager->isInNetworkGame()) return nullptr;
        return m_localGameInterface;
    }

private:
    LocalGameInterface* m_localGameInterface;
    TZK4::NetManager* m_netManager;
};

}  // namespace game
