#pragma once
// Tells its listeners when the signed-in user changes. No platform presence
// service is reached yet: nothing changes.

#include <cstddef>

namespace vorn {

class VoPresenceListener {
public:
    virtual ~VoPresenceListener() = default;
    virtual void onSignInChanged() = 0;
};

class VoPresenceManager {
public:
    static constexpr std::size_t kMaxListeners = 16;

    VoPresenceManager() = default;
    VoPresenceManager(const VoPresenceManager&) = delete;
    VoPresenceManager& operator=(const VoPresenceManager&) = delete;

    // A listener is held once; false for null, a full list, or one held already.
    bool registerListener(VoPresenceListener* listener) {
        if (!listener || m_count == kMaxListeners) return false;
        for (std::size_t i = 0; i < m_count; ++i)
            if (m_listeners[i] == listener) return false;
        m_listeners[m_count++] = listener;
        return true;
    }
    std::size_t getListenerCount() const { return m_count; }

private:
    VoPresenceListener* m_listeners[kMaxListeners] = {};
    std::size_t m_count = 0;
};

}  // namespace vorn
