#pragma once
// Background checks of mounted packed archives against the SHA-256 digests
// their tables of contents hold for every hash block of their volumes. The
// volumes are read on a worker set, only while the content's drive has been
// idle for more than a second, in slices of at most half a second; failures
// reach the game through callbacks, at once and again after a random number
// of updates. A clean archive is checked again two to four hours later.
// The game's update step and content search call the functions, which one lock
// serialises; the slices run on a worker of the configured set.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/parallel/VoDelegate.h"

namespace vorn {

class VoContentID;
class VoContentManager;
class VoFileSystem;
class VoIAllocPool;
class VoWorkerSet;

namespace CIVFailure {
enum Type : std::uint32_t {
    HashMismatch = 1,  // only digests differed
    ReadError = 2,     // reading or hashing failed, or the verification itself did
};
}  // namespace CIVFailure

struct VoContentIntegrityVerificationConfig {
    static constexpr std::uint32_t kMaxInitialFailureCallbacks = 4;

    VoContentManager* contentManager = nullptr;  // required
    VoIAllocPool* pool = nullptr;                // required: list, jobs and read buffers
    VoWorkerSet* workerSet = nullptr;            // required: runs the verification slices
    // True keeps the entry from being verified now.
    VoDelegate<bool, const VoContentID&, const void*> suppressCallback;
    VoDelegate<void, const VoContentID&, const void*> initialFailureCallbacks[kMaxInitialFailureCallbacks];
    std::uint32_t numInitialFailureCallbacks = 0;
    // Required.
    VoDelegate<void, const VoContentID&, const void*, CIVFailure::Type> delayedFailureCallback;
};

// The configuration is copied. VO_EINVAL without manager, pool, worker set or
// delayed callback; VO_EALREADY when initialised; VO_ENOMEM.
VOerrno voCIVInitialise(const VoContentIntegrityVerificationConfig& config);
// Stops every verification (an outstanding read ends cancelled) and drops the
// entries; the archives themselves are the caller's.
VOerrno voCIVDeinitialise();
// One update step; the game calls it once per update.
VOerrno voCIVUpdate();
// The archive's volumes are read as content id, from directory (relative to
// the content's root; may be empty). VO_EPERM when not initialised,
// VO_EALREADY when present, VO_ENOMEM.
VOerrno voCIVAddFileSystem(const VoFileSystem& fileSystem, const VoContentID& id, const char* directory,
                           const void* userData);
// VO_EPERM when not initialised, VO_ENOENT when absent.
VOerrno voCIVRemoveFileSystem(const VoFileSystem& fileSystem);

// Failures of the verification's own operations so far.
std::uint32_t voCIVGetNumGeneralErrors();
// Where the verification of an added archive stands; VO_ENOENT when absent.
VOerrno voCIVGetStatus(const VoFileSystem& fileSystem, bool& complete, std::uint32_t& errors,
                       std::uint32_t& mismatches);

}  // namespace vorn
