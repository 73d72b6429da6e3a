#pragma once
// The count of users of the socket library: the library is started with
// the first user and cleaned up exactly once, when the last one leaves or
// when the process-wide object is destroyed.

#include <cstdint>

#include "Tovrash/StaticVariable.h"
#include "core/kernel/VoErrno.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

class VoNetworkControl {
public:
    VoNetworkControl() = default;
    ~VoNetworkControl();
    VoNetworkControl(const VoNetworkControl&) = delete;
    VoNetworkControl& operator=(const VoNetworkControl&) = delete;

    // A new user; the first one starts the socket library (WSAStartup 2.2).
    VOerrno startup();
    // A user leaves: VO_ENETDOWN when there is none; the last one cleans up.
    VOerrno shutdown();

    std::int32_t getUserCount() const;

    static VoNetworkControl* getSingleton();

private:
    VoCriticalSection m_lock;
    std::int32_t m_users = 0;
};

extern CHStaticVariable<VoNetworkControl> g_networkControl;

}  // namespace vorn
