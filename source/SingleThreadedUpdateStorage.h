#pragma once
#include <atomic>

#include "core/parallel/VoIJob.h"
#include "core/storage/VoContentID.h"
#include "core/storage/VoContentIntegrityVerification.h"
#include "core/system_events/VoSystemEvent.h"
#include "update/VoUpdateable.h"

namespace vorn {
class VoWorkerMap;
class VoWorkerSet;
class VoAchievementsSteam;
}  // namespace vorn

namespace voRacing {
class IChecksumManager;
}

namespace game {
class VideoPlaybackEventHandler;
}

namespace TZK4 {

class Renderer;

namespace SingleThreadedUpdate {

// Reports a disc-content file that failed a later verification to the
// content's file error handler. One report runs at a time: a failure is
// claimed in one step before its id is written, and failures arriving while
// the job is claimed are dropped, so a queued report never changes under it.
class CIVErrorJob : public vorn::VoIJob {
public:
    // False (nothing done) while an earlier report is claimed.
    bool claim(const vorn::VoContentID& id);
    void doJob() override;
    const char* getId() const override { return "CIVErrorJob"; }
    std::uint32_t getSize() const override { return sizeof(CIVErrorJob); }
    bool isClaimed() const { return m_claimed.load(std::memory_order_acquire); }

private:
    vorn::VoContentID m_contentId;
    std::atomic<bool> m_claimed{false};
};

extern CIVErrorJob s_civErrorJob;

// Stage "Storage": configures the background verification of the disc
// content, pauses it while the overlay or a video needs the machine,
// answers its failure reports and steps it once a frame.
class Storage : public vorn::VoUpdateable {
public:
    explicit Storage(const vorn::VoWorkerMap& workerMap);
    ~Storage() override;
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    void update(const double&) override;

    bool suppressContentVerification(const vorn::VoContentID& id, const void* userData);
    void initialVerificationFailureResponse(const vorn::VoContentID& id, const void* userData);
    void delayedVerificationFailureResponse(const vorn::VoContentID& id, const void* userData,
                                            vorn::CIVFailure::Type type);

    bool isSystemUIShown() const { return m_systemUIShown; }
    vorn::VOerrno getVerificationResult() const { return m_verificationResult; }

    game::VideoPlaybackEventHandler* m_videoPlaybackHandler = nullptr;
    vorn::VoAchievementsSteam* m_achievements = nullptr;
    voRacing::IChecksumManager* m_checksumManager = nullptr;
    Renderer* m_renderer = nullptr;

private:
    bool m_systemUIShown = false;
    vorn::VoWorkerSet* m_storageWorkers = nullptr;
    vorn::VoUIEvent m_uiEvent;
    vorn::VOerrno m_verificationResult = vorn::VO_EOK;
};

}  // namespace SingleThreadedUpdate
}  // namespace TZK4
