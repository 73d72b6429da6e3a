#pragma once
// Race-rule messages to the player (corner cutting, staggered starts,
// network rules). No race runs in this build: no message is shown.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace game {

class Osd;

class AntiCheatMessagingSystem : public vorn::VoUpdateable {
public:
    AntiCheatMessagingSystem(vorn::VoIAllocPool& pool, Osd& osd) : m_pool(pool), m_osd(osd) {}
    AntiCheatMessagingSystem(const AntiCheatMessagingSystem&) = delete;
    AntiCheatMessagingSystem& operator=(const AntiCheatMessagingSystem&) = delete;

    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
    [[maybe_unused]] Osd& m_osd;
};

}  // namespace game
