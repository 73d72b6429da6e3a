#include "core/system_events/VoSystemEvent.h"

#include "steam/isteamuser.h"
#include "steam/steam_api.h"

namespace vorn {

VoUIEvent::VoUIEvent(const VoUIEvent& other) : VoISystemEvent(other), m_flags(other.getFlags()) {}

VoUIEvent& VoUIEvent::operator=(const VoUIEvent& other) {
    VoISystemEvent::operator=(other);
    m_flags.store(other.getFlags(), std::memory_order_release);
    return *this;
}

VoSigninEvent::VoSigninEvent() : VoISystemEvent(VO_SYSTEM_EVENT_SIGNIN), m_state(readState()) {}

std::uint32_t VoSigninEvent::readState() {
    ISteamUser* user = SteamUser();
    return (user && user->BLoggedOn()) ? kSignedIn : kSignedOut;
}

bool VoSigninEvent::updateStateSteam() {
    const std::uint32_t state = readState();
    if (state == m_state) return false;
    m_state = state;
    return true;
}

bool VoSigninEvent::getCurrentUserID(int index, std::uint32_t& id) const {
    if (index != 0) return false;
    id = 0xFFFFFFFFu;
    return true;
}

VoOnlineInviteEvent& VoOnlineInviteEvent::operator=(VoOnlineInviteEvent& other) {
    if (&other == this) return *this;
    m_type = other.m_type;
    setTime(other.getTime());
    m_lobbyId = other.m_lobbyId;
    m_accepted = other.m_accepted;
    other.m_accepted = false;
    return *this;
}

bool VoOnlineInviteEvent::getPlayerAcceptedInvite(int& /*pad*/) {
    if (!m_accepted) return false;
    m_accepted = false;
    return true;
}

void VoOnlineInviteEvent::setAcceptedInvite(std::uint64_t lobbyId) {
    m_lobbyId = lobbyId;
    m_accepted = true;
}

}  // namespace vorn
