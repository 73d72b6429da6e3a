#pragma once
// Owns the system events and turns the online service's callbacks and the
// engine's message-dialog notices into them, stamping each with its own
// clock. The service runs its callbacks inside update, on the updating
// thread; only the dialog notice comes from elsewhere.

#include <atomic>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "steam/steam_api.h"
#include "update/VoUpdateable.h"

namespace vorn {

class VoIAllocPool;
class VoISystemEvent;
class VoTitleID;
class VoUIEvent;

class VoSystemEventRetrieverSteam : public VoUpdateable {
public:
    static constexpr std::uint32_t kMaxEvents = 14;
    static constexpr double kClockStart = 0.001;

    VoSystemEventRetrieverSteam();
    ~VoSystemEventRetrieverSteam() override;
    VoSystemEventRetrieverSteam(const VoSystemEventRetrieverSteam&) = delete;
    VoSystemEventRetrieverSteam& operator=(const VoSystemEventRetrieverSteam&) = delete;

    // Once; later calls do nothing. The events come from the pool, which
    // must outlive the retriever. A valid Steam id as security id is taken
    // as an accepted invitation to that lobby.
    VOerrno initialise(VoIAllocPool& pool, const VoTitleID* titleId, std::uint64_t securityId);
    bool isInitialised() const { return m_initialised; }

    void update(const double& timeStep) override;

    std::uint32_t getEventCount() const { return m_eventCount; }
    VoISystemEvent* getEvent(std::uint32_t index) const { return index < m_eventCount ? m_events[index] : nullptr; }
    // The first event of the kind, or null.
    VoISystemEvent* findEvent(std::uint32_t type) const;
    double getClock() const { return m_clock.load(std::memory_order_acquire); }

private:
    void onOverlayActivated(GameOverlayActivated_t* record);
    void onShutdown(SteamShutdown_t* record);
    void onLobbyJoinRequested(GameLobbyJoinRequested_t* record);
    void onDlcInstalled(DlcInstalled_t* record);
    void onMessageDialogShown(bool shown);
    template <class Event>
    void addEvent();

    CCallback<VoSystemEventRetrieverSteam, GameOverlayActivated_t> m_overlayActivated;
    CCallback<VoSystemEventRetrieverSteam, SteamShutdown_t> m_shutdown;
    CCallback<VoSystemEventRetrieverSteam, GameLobbyJoinRequested_t> m_lobbyJoinRequested;
    CCallback<VoSystemEventRetrieverSteam, DlcInstalled_t> m_dlcInstalled;
    bool m_initialised = false;
    bool m_dialogListenerAdded = false;
    VoIAllocPool* m_pool = nullptr;
    // Atomic, like the UI event: the dialog notice stamps with it.
    std::atomic<double> m_clock{kClockStart};
    std::atomic<VoUIEvent*> m_uiEvent{nullptr};
    VoISystemEvent* m_events[kMaxEvents] = {};
    std::uint32_t m_eventCount = 0;
};

}  // namespace vorn
