#include "VideoPlaybackEventHandler.h"

#include "StreamingPlugin.h"
#include "Tovrash/WinBase.h"
#include "core/storage/VoFileCacheManager.h"
#include "core/storage/VoFileStream.h"
#include "storage/StorageGlobals.h"

namespace game {

VideoPlaybackEventHandler::VideoPlaybackEventHandler() : m_callerIdSlot(TlsAlloc()) {}

VideoPlaybackEventHandler::~VideoPlaybackEventHandler() {
    if (m_callerIdSlot != TLS_OUT_OF_INDEXES) TlsFree(m_callerIdSlot);
}

void VideoPlaybackEventHandler::onOpening() { m_openCount.fetch_add(1, std::memory_order_acq_rel); }

unsigned int VideoPlaybackEventHandler::onClosed() {
    std::uint32_t count = m_openCount.load(std::memory_order_acquire);
    while (count > 0 && !m_openCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
    }
    return count > 0 ? count - 1 : 0;
}

const std::uint64_t* VideoPlaybackEventHandler::callerId() const {
    if (m_callerIdSlot == TLS_OUT_OF_INDEXES) {
        vorn::voErrnoSilent(vorn::VO_EPERM);
        return nullptr;
    }
    return static_cast<const std::uint64_t*>(TlsGetValue(m_callerIdSlot));
}

void VideoPlaybackEventHandler::pause() {
    m_ioSuspended.store(true, std::memory_order_release);
    voRacing::StreamingPlugin::getInstance().setIOEnable(false);
    // The stream's refusals (a second sleep by one caller, too many
    // callers) are passed over: the video goes on either way.
    if (vorn::VoFileStream* stream = StorageGlobals::s_discFileStream) (void)stream->sleep(callerId());
    if (vorn::VoFileCacheManager* cache = vorn::VoFileCacheManager::getSingleton()) cache->setDriveInUse(true);
}

void VideoPlaybackEventHandler::resume() {
    m_ioSuspended.store(false, std::memory_order_release);
    voRacing::StreamingPlugin::getInstance().setIOEnable(true);
    if (vorn::VoFileStream* stream = StorageGlobals::s_discFileStream) (void)stream->wake(callerId());
    if (vorn::VoFileCacheManager* cache = vorn::VoFileCacheManager::getSingleton()) cache->setDriveInUse(false);
}

vorn::VOerrno VideoPlaybackEventHandler::setThreadIDOverride(unsigned long long* id) {
    if (m_callerIdSlot == TLS_OUT_OF_INDEXES || !TlsSetValue(m_callerIdSlot, id))
        return vorn::voErrnoSilent(vorn::VO_EPERM);
    return vorn::VO_EOK;
}

}  // namespace game
