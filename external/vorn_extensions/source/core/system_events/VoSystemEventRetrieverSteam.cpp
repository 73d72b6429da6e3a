#include "core/system_events/VoSystemEventRetrieverSteam.h"

#include <new>

#include "TovrashWindows.h"
#include "core/memory/VoIAllocPool.h"
#include "core/message_dialog/VoMessageDialog.h"
#include "core/system_events/VoSystemEvent.h"

namespace vorn {

VoSystemEventRetrieverSteam::VoSystemEventRetrieverSteam()
    : m_overlayActivated(this, &VoSystemEventRetrieverSteam::onOverlayActivated),
      m_shutdown(this, &VoSystemEventRetrieverSteam::onShutdown),
      m_lobbyJoinRequested(this, &VoSystemEventRetrieverSteam::onLobbyJoinRequested),
      m_dlcInstalled(this, &VoSystemEventRetrieverSteam::onDlcInstalled) {
    // The show event holds four listeners; when it is full the UI event
    // simply never learns of dialogs.
    m_dialogListenerAdded = voMessageDialogGetShowEvent().addListener(
        VoMessageDialogListener(this, &VoSystemEventRetrieverSteam::onMessageDialogShown));
}

VoSystemEventRetrieverSteam::~VoSystemEventRetrieverSteam() {
    if (m_dialogListenerAdded)
        voMessageDialogGetShowEvent().removeListener(
            VoMessageDialogListener(this, &VoSystemEventRetrieverSteam::onMessageDialogShown));
    m_overlayActivated.Unregister();
    m_shutdown.Unregister();
    m_lobbyJoinRequested.Unregister();
    m_dlcInstalled.Unregister();
    m_uiEvent.store(nullptr, std::memory_order_release);
    // The events go back to the pool they came from.
    for (std::uint32_t i = 0; i < m_eventCount; ++i) {
        m_events[i]->~VoISystemEvent();
        m_pool->deallocate(m_events[i]);
        m_events[i] = nullptr;
    }
    m_eventCount = 0;
}

template <class Event>
void VoSystemEventRetrieverSteam::addEvent() {
    if (m_eventCount >= kMaxEvents) return;
    void* memory = m_pool->allocate(sizeof(Event), alignof(Event));
    if (!memory) return;
    m_events[m_eventCount++] = ::new (memory) Event();
}

VOerrno VoSystemEventRetrieverSteam::initialise(VoIAllocPool& pool, const VoTitleID* /*titleId*/,
                                                std::uint64_t securityId) {
    if (m_initialised) return VO_EOK;
    m_pool = &pool;
    addEvent<VoUIEvent>();
    addEvent<VoSigninEvent>();
    addEvent<VoOnlineInviteEvent>();
    addEvent<VoExitEvent>();
    addEvent<VoContentChangedEvent>();
    addEvent<VoContentInstalledEvent>();
    const bool complete = m_eventCount == 6;

    // Started with a lobby to join: that counts as an accepted invitation.
    if (CSteamID(securityId).IsValid()) {
        if (auto* invite = static_cast<VoOnlineInviteEvent*>(findEvent(VO_SYSTEM_EVENT_ONLINE_INVITE)))
            invite->setAcceptedInvite(securityId);
    }
    m_uiEvent.store(static_cast<VoUIEvent*>(findEvent(VO_SYSTEM_EVENT_UI)), std::memory_order_release);
    m_initialised = true;
    return complete ? VO_EOK : VO_ENOMEM;
}

VoISystemEvent* VoSystemEventRetrieverSteam::findEvent(std::uint32_t type) const {
    for (std::uint32_t i = 0; i < m_eventCount; ++i)
        if (m_events[i]->getType() == type) return m_events[i];
    return nullptr;
}

void VoSystemEventRetrieverSteam::update(const double& timeStep) {
    if (!m_initialised) return;
    // Callbacks stamp with the clock as it stands before this step.
    SteamAPI_RunCallbacks();
    const double clock = m_clock.load(std::memory_order_relaxed) + timeStep;
    m_clock.store(clock, std::memory_order_release);
    for (std::uint32_t i = 0; i < m_eventCount; ++i)
        if (m_events[i]->updateStateSteam()) m_events[i]->setTime(clock);
}

void VoSystemEventRetrieverSteam::onOverlayActivated(GameOverlayActivated_t* record) {
    VoUIEvent* event = m_uiEvent.load(std::memory_order_acquire);
    if (!event || !record) return;
    if (record->m_bActive)
        event->setFlags(VoUIEvent::kOverlayActive);
    else
        event->clearFlags(VoUIEvent::kOverlayActive);
    event->setTime(getClock());
}

void VoSystemEventRetrieverSteam::onMessageDialogShown(bool shown) {
    VoUIEvent* event = m_uiEvent.load(std::memory_order_acquire);
    if (!event) return;
    if (shown)
        event->setFlags(VoUIEvent::kMessageDialogShown);
    else
        event->clearFlags(VoUIEvent::kMessageDialogShown);
    event->setTime(getClock());
}

void VoSystemEventRetrieverSteam::onLobbyJoinRequested(GameLobbyJoinRequested_t* record) {
    auto* event = static_cast<VoOnlineInviteEvent*>(findEvent(VO_SYSTEM_EVENT_ONLINE_INVITE));
    if (!event || !record) return;
    event->setAcceptedInvite(record->m_steamIDLobby.ConvertToUint64());
    event->setTime(getClock());
}

void VoSystemEventRetrieverSteam::onDlcInstalled(DlcInstalled_t* /*record*/) {
    auto* event = static_cast<VoContentInstalledEvent*>(findEvent(VO_SYSTEM_EVENT_CONTENT_INSTALLED));
    if (!event) return;
    event->setState(1);
    event->setTime(getClock());
}

void VoSystemEventRetrieverSteam::onShutdown(SteamShutdown_t* /*record*/) {
    auto* event = static_cast<VoExitEvent*>(findEvent(VO_SYSTEM_EVENT_EXIT));
    if (!event) {
        // Nobody watches for the exit event: quit the ordinary way.
        Tovrash::PostQuitMessage(0);
        return;
    }
    event->setExitRequested(true);
    event->setTime(getClock());
}

}  // namespace vorn
