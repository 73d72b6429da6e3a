#pragma once
// The ordered set of archives mounted as patch volumes over the disc
// archives. A request names entries for some types; the new ordered set is
// computed at once and a job (on the "storage" workers, or on the caller)
// unmounts what no longer fits and mounts what is new, with the disc stream
// asleep meanwhile. The idle signal guards the lists: a request is taken
// only while it is raised, and taking one clears it in the same step.

#include <atomic>
#include <cstdint>
#include <map>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoList.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoAllocSTL.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoContentID.h"

namespace vorn {
class VoWorkerSet;
}

namespace game {

class FileSystemPatchManager : public vorn::VoIJob {
public:
    // Bits of the archive types, lowest first in mount order.
    enum PatchType : std::uint32_t {
        Overrides = 1u << 0,
        Audio = 1u << 1,
        Track = 1u << 2,
        Route = 1u << 3,
        Condition = 1u << 4,
        HighDetailVehicles = 1u << 5,
        HighDetailLiveries = 1u << 6,
        LowDetailVehicles = 1u << 7,
        LowDetailLiveries = 1u << 8,
        All = 0xFFFFFFFFu
    };

    struct PatchInfo {
        std::uint32_t type = 0;
        vorn::VoStringStatic<260u> path;
        vorn::VoContentID contentID;

        // Same archive: equal content ids and paths; types do not count.
        bool sameArchive(const PatchInfo& other) const;
    };

    explicit FileSystemPatchManager(vorn::VoIAllocPool& pool);
    ~FileSystemPatchManager() override;

    // VO_EALREADY while a job is pending or running (nothing changes); 0
    // for count 0; else the push result, or 0 when the job ran here.
    vorn::VOerrno patchAndReplace(PatchType* types, vorn::VoStringStatic<260u>* paths,
                                  vorn::VoContentID* contentIDs, unsigned count);
    // Removes the type bits from the set: VO_EALREADY while busy, 0 for 0.
    vorn::VOerrno unpatch(unsigned types);

    // VO_EALREADY when the layer is mapped already (the first stays).
    vorn::VOerrno mapIDToContentID(unsigned layer, const vorn::VoContentID& content);
    void clearIDToContentIDMap();
    // The content of a layer, or null (VO_EINVAL recorded).
    const vorn::VoContentID* findContentID(unsigned layer) const;

    vorn::VOerrno terminate();

    void doJob() override;
    using vorn::VoIJob::doJob;
    const char* getId() const override { return "FileSystemPatchManager"; }
    std::uint32_t getSize() const override { return sizeof(FileSystemPatchManager); }

    void setWorkerSet(vorn::VoWorkerSet* workers) { m_workerSet = workers; }

    const vorn::VoList<PatchInfo>& getAppliedPatches() const { return m_appliedPatches; }
    const vorn::VoList<PatchInfo>& getPendingPatches() const { return m_pendingPatches; }
    bool isIdle() const { return !m_busy.load(std::memory_order_acquire); }

    // Entry a before entry b in mount order.
    static bool mountsBefore(const PatchInfo& a, const PatchInfo& b);

    // Cleared by a thread that wants its requests run on itself.
    static thread_local bool s_useWorkerSet;

    vorn::VoWorkerSet* m_workerSet = nullptr;
    vorn::VoList<PatchInfo> m_appliedPatches;
    vorn::VoList<PatchInfo> m_pendingPatches;
    vorn::VoSignal m_idleSignal{false, true};
    vorn::VoSignal m_terminateSignal{false, false};
    std::atomic<std::int32_t> m_jobResult{0};
    std::map<unsigned, vorn::VoContentID, std::less<unsigned>,
             vorn::VoAllocSTL<std::pair<const unsigned, vorn::VoContentID>>>
        m_idToContentID;

private:
    // Claims the manager (busy test and claim in one step); false when busy.
    bool claim();
    // Sorts the pending list and starts the job.
    vorn::VOerrno start();
    // Ends the claim and raises the idle signal.
    void release();

    vorn::VoIAllocPool& m_pool;
    // Set from the claim of a request until its job has ended; the idle
    // signal follows it under the lock.
    std::atomic<bool> m_busy{false};
    vorn::VoCriticalSection m_claimLock;
};

}  // namespace game
