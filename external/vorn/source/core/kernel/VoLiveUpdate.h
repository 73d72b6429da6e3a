#pragma once
#include <cstdint>

#include "Tovrash/StaticVariable.h"

namespace vorn {

// Live-update settings: nothing here acts on them; the state is all there is.
class VoLiveUpdate {
public:
    VoLiveUpdate();
    ~VoLiveUpdate();

    std::uint32_t getInterval() const { return m_interval; }

    static VoLiveUpdate* getSingleton();

private:
    std::uint8_t m_state[33];  // flags and pointers, all zero at construction
    std::uint32_t m_interval;  // milliseconds
    std::int32_t m_reserved;
};

// The process-wide holder, created with the other registered singletons.
extern CHStaticVariable<VoLiveUpdate> g_liveUpdate;

}  // namespace vorn
