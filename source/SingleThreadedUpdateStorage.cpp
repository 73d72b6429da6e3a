#include "SingleThreadedUpdateStorage.h"

#include "Renderer.h"
#include "VideoPlaybackEventHandler.h"
#include "achievements/VoAchievementsSteam.h"
#include "checksum/ChecksumManager.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileCacheManager.h"
#include "core/storage/VoFileErrorHandler.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "core/system_events/VoSystemEventMonitor.h"
#include "storage/StorageGlobals.h"

namespace TZK4::SingleThreadedUpdate {

CIVErrorJob s_civErrorJob;

namespace {

// The id a failure callback reports: the one given as user data, if any.
const vorn::VoContentID& reportedId(const vorn::VoContentID& id, const void* userData) {
    return userData != nullptr ? *static_cast<const vorn::VoContentID*>(userData) : id;
}

}  // namespace

bool CIVErrorJob::claim(const vorn::VoContentID& id) {
    bool expected = false;
    if (!m_claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
    m_contentId = id;
    return true;
}

void CIVErrorJob::doJob() {
    if (vorn::VoContentManager* manager = game::StorageGlobals::s_contentManager) {
        if (vorn::VoFileErrorHandler* handler = manager->getFileErrorHandler(m_contentId))
            handler->handleError(vorn::VO_EIO, vorn::VoFileErrorHandler::Operation::read, "", 0, nullptr, 0);
    }
    m_claimed.store(false, std::memory_order_release);
}

Storage::Storage(const vorn::VoWorkerMap& workerMap) : m_storageWorkers(workerMap.getWorkerSet("storage")) {
    vorn::VoContentIntegrityVerificationConfig config;
    config.contentManager = game::StorageGlobals::s_contentManager;
    config.pool = vorn::VoMemorySystem::getSingleton();
    config.workerSet = m_storageWorkers;
    config.suppressCallback = {this, &Storage::suppressContentVerification};
    config.initialFailureCallbacks[0] = {this, &Storage::initialVerificationFailureResponse};
    config.numInitialFailureCallbacks = 1;
    config.delayedFailureCallback = {this, &Storage::delayedVerificationFailureResponse};
    m_verificationResult = vorn::voCIVInitialise(config);
    if (m_verificationResult != vorn::VO_EOK) return;

    vorn::VoContentID discId("", -1);
    config.contentManager->getDiscContentID(discId);
    if (vorn::VoFileStreamDeviceFileSystem* device = game::StorageGlobals::s_discFileStreamDevice)
        vorn::voCIVAddFileSystem(device->m_fileSystem, discId, "", nullptr);
}

Storage::~Storage() {
    // Only the verification this stage started is shut down here.
    if (m_verificationResult == vorn::VO_EOK) vorn::voCIVDeinitialise();
}

bool Storage::suppressContentVerification(const vorn::VoContentID&, const void*) {
    if (m_renderer != nullptr) {
        const int mode = m_renderer->getRenderMode();
        if (mode == 0 || mode == 3) return true;
    }
    return m_systemUIShown || (m_videoPlaybackHandler != nullptr && m_videoPlaybackHandler->getOpenCount() != 0);
}

void Storage::initialVerificationFailureResponse(const vorn::VoContentID& reported, const void* userData) {
    const vorn::VoContentID& id = reportedId(reported, userData);
    vorn::VoContentManager* manager = game::StorageGlobals::s_contentManager;
    if (manager != nullptr && manager->getContentType(id) == vorn::Content::Downloaded) {
        if (vorn::VoIDownloadedContentHandler* handler = manager->getDownloadedContentHandler())
            vorn::voErrnoSilent(handler->flagContentAsDamaged(id));
        auto& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
        if (auto* event =
                static_cast<vorn::VoContentChangedEvent*>(monitor.findEvent(vorn::VO_SYSTEM_EVENT_CONTENT_CHANGED)))
            event->setState(1);
        return;
    }
    // The game's own data is damaged: nothing more is awarded, and the
    // checksums are no longer all valid.
    if (m_achievements != nullptr) m_achievements->stop();
    if (m_checksumManager != nullptr) m_checksumManager->setFailureFlag();
}

void Storage::delayedVerificationFailureResponse(const vorn::VoContentID& reported, const void* userData,
                                                 vorn::CIVFailure::Type) {
    const vorn::VoContentID& id = reportedId(reported, userData);
    vorn::VoContentManager* manager = game::StorageGlobals::s_contentManager;
    if (manager != nullptr && manager->getContentType(id) == vorn::Content::Downloaded) return;
    // A report already under way takes this one's place.
    if (!s_civErrorJob.claim(id)) return;
    if (m_storageWorkers == nullptr || m_storageWorkers->pushJob(s_civErrorJob) != vorn::VO_EOK)
        s_civErrorJob.doJob();
}

void Storage::update(const double&) {
    auto& monitor = vorn::VoSingleton<vorn::VoSystemEventMonitor>::it();
    for (std::uint32_t i = 0; i < monitor.getEventCount(); ++i) {
        const vorn::VoISystemEvent* event = monitor.getEvent(i);
        if (event == nullptr || event->getType() != vorn::VO_SYSTEM_EVENT_UI) continue;
        if (event->getTime() > m_uiEvent.getTime()) m_uiEvent = *static_cast<const vorn::VoUIEvent*>(event);
        break;
    }
    const bool shown = (m_uiEvent.getFlags() & vorn::VoUIEvent::kOverlayActive) != 0;
    if (!m_systemUIShown && shown) {
        if (vorn::VoFileCacheManager* cache = vorn::VoFileCacheManager::getSingleton()) cache->setDriveInUse(true);
        m_systemUIShown = true;
    } else if (m_systemUIShown && !shown) {
        if (vorn::VoFileCacheManager* cache = vorn::VoFileCacheManager::getSingleton()) cache->setDriveInUse(false);
        m_systemUIShown = false;
    }
    vorn::voCIVUpdate();
}

}  // namespace TZK4::SingleThreadedUpdate
