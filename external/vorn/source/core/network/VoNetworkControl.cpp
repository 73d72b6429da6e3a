#include "core/network/VoNetworkControl.h"

#include "TovrashWindows.h"

namespace vorn {

CHStaticVariable<VoNetworkControl> g_networkControl;

VoNetworkControl::~VoNetworkControl() {
    VoCriticalSectionLock hold(m_lock);
    if (m_users != 0) {
        // Whatever the count, the library is cleaned up once.
        m_users = 1;
        shutdown();
    }
}

VOerrno VoNetworkControl::startup() {
    VoCriticalSectionLock hold(m_lock);
    if (m_users == 0) {
        Tovrash::WSADATA data;
        if (Tovrash::WSAStartup(0x0202, &data) != 0) return voErrnoSilent(VO_ENETDOWN);
    }
    ++m_users;
    return VO_EOK;
}

VOerrno VoNetworkControl::shutdown() {
    VoCriticalSectionLock hold(m_lock);
    if (m_users == 0) return voErrnoSilent(VO_ENETDOWN);
    if (--m_users == 0) Tovrash::WSACleanup();
    return VO_EOK;
}

std::int32_t VoNetworkControl::getUserCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_users;
}

VoNetworkControl* VoNetworkControl::getSingleton() { return g_networkControl.Get(); }

}  // namespace vorn
