#include "core/kernel/VoLiveUpdate.h"

#include <cstring>

namespace vorn {

CHStaticVariable<VoLiveUpdate> g_liveUpdate;

VoLiveUpdate::VoLiveUpdate() : m_interval(5000), m_reserved(0) { std::memset(m_state, 0, sizeof m_state); }

VoLiveUpdate::~VoLiveUpdate() {}

VoLiveUpdate* VoLiveUpdate::getSingleton() { return g_liveUpdate.Get(); }

}  // namespace vorn
