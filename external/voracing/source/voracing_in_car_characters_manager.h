#pragma once
// The drivers and co-drivers seen inside the cars. Not built yet: there is
// no manager, and the plugin never reaches its running state.

#include "core/kernel/VoSingleton.h"
#include "render/VoPlugin.h"

namespace voRacing {

class ReplaySystem;

class InCarCharactersManager {
public:
    // The update thread finished this frame's physics steps.
    void updateThreadReadyForUpdate(bool) {}
};

class InCarCharactersPlugin : public vorn::Render::VoPlugin {
public:
    // The state in which the characters follow the update thread.
    static constexpr int kStateRunning = 4;

    InCarCharactersPlugin() : VoPlugin("InCarCharactersPlugin") {}
    static InCarCharactersPlugin& getInstance() { return vorn::VoSingleton<InCarCharactersPlugin>::it(); }

    int getState() const { return 0; }
    InCarCharactersManager* getManager() const { return nullptr; }
    void setReplaySystem(ReplaySystem* replaySystem) { m_replaySystem = replaySystem; }

private:
    [[maybe_unused]] ReplaySystem* m_replaySystem = nullptr;
};

}  // namespace voRacing
