#include "storage/FileSystemPatchManager.h"

#include <cstring>
#include <thread>

#include "core/kernel/VoLog.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoFileStreamDeviceFileSystem.h"
#include "storage/StorageGlobals.h"

namespace game {

using namespace vorn;

thread_local bool FileSystemPatchManager::s_useWorkerSet = true;

namespace {

void log(const char* format, ...) {
    VoILog* log = voGetGlobalTraceLog();
    if (!log) return;
    va_list arguments;
    va_start(arguments, format);
    log->printArguments("FSPM", format, arguments);
    va_end(arguments);
}

// 32 for no bit: such an entry goes last.
unsigned lowestBit(std::uint32_t type) { return type ? static_cast<unsigned>(__builtin_ctz(type)) : 32u; }

// The null id stands for the disc (the job mounts it as such).
bool isDownloaded(const VoContentID& id) {
    VoContentManager* manager = StorageGlobals::s_contentManager;
    return manager && !id.isEmpty() && manager->getContentType(id) == Content::Downloaded;
}

using Node = VoListNode<FileSystemPatchManager::PatchInfo>;

}  // namespace

bool FileSystemPatchManager::PatchInfo::sameArchive(const PatchInfo& other) const {
    return contentID == other.contentID && std::strcmp(path.c_str(), other.path.c_str()) == 0;
}

FileSystemPatchManager::FileSystemPatchManager(VoIAllocPool& pool)
    : m_appliedPatches(pool),
      m_pendingPatches(pool),
      m_idToContentID(VoAllocSTL<std::pair<const unsigned, VoContentID>>(&pool)),
      m_pool(pool) {}

FileSystemPatchManager::~FileSystemPatchManager() {
    // A worker touches the job once more after it has run.
    while (isPending()) std::this_thread::yield();
}

bool FileSystemPatchManager::mountsBefore(const PatchInfo& a, const PatchInfo& b) {
    const unsigned bitA = lowestBit(a.type);
    const unsigned bitB = lowestBit(b.type);
    if (bitA != bitB) return bitA < bitB;
    if (a.contentID != b.contentID) return isDownloaded(b.contentID) && !isDownloaded(a.contentID);
    return std::strcmp(a.path.c_str(), b.path.c_str()) < 0;
}

bool FileSystemPatchManager::claim() {
    VoCriticalSectionLock hold(m_claimLock);
    if (m_busy.load(std::memory_order_relaxed)) return false;
    m_busy.store(true, std::memory_order_release);
    m_idleSignal.reset();
    return true;
}

void FileSystemPatchManager::release() {
    VoCriticalSectionLock hold(m_claimLock);
    m_busy.store(false, std::memory_order_release);
    m_idleSignal.raise();
}

VOerrno FileSystemPatchManager::patchAndReplace(PatchType* types, VoStringStatic<260u>* paths,
                                                VoContentID* contentIDs, unsigned count) {
    if (!isIdle()) return voErrnoSilent(VO_EALREADY);
    if (count == 0) return VO_EOK;
    if (!types || !paths || !contentIDs) return voErrnoSilent(VO_EINVAL);
    // The busy test and the claim are one step: two callers cannot both pass.
    if (!claim()) return voErrnoSilent(VO_EALREADY);

    std::uint32_t replaced = 0;
    for (unsigned i = 0; i < count; ++i) replaced |= types[i];
    const std::uint32_t kept = ~replaced;

    m_pendingPatches.removeAll();
    for (const PatchInfo& applied : m_appliedPatches) {
        if (applied.type & kept) {
            PatchInfo retained = applied;
            retained.type = applied.type & kept;
            if (VOerrno result = m_pendingPatches.pushBack(retained)) {
                release();
                return result;
            }
            log("Patch '%s' retained for required types %u\n", applied.path.c_str(), retained.type);
        } else {
            log("Discarding '%s' to be replaced\n", applied.path.c_str());
        }
    }
    for (unsigned i = 0; i < count; ++i) {
        PatchInfo given;
        given.type = types[i];
        given.path = paths[i];
        given.contentID = contentIDs[i];
        PatchInfo* same = nullptr;
        for (PatchInfo& pending : m_pendingPatches)
            if (pending.sameArchive(given)) {
                same = &pending;
                break;
            }
        if (same) {
            log("Skipping '%s' as a duplicate\n", given.path.c_str());
            same->type |= given.type;
        } else if (VOerrno result = m_pendingPatches.pushBack(given)) {
            release();
            return result;
        }
    }
    return start();
}

VOerrno FileSystemPatchManager::unpatch(unsigned types) {
    if (!isIdle()) return voErrnoSilent(VO_EALREADY);
    if (types == 0) return VO_EOK;
    if (!claim()) return voErrnoSilent(VO_EALREADY);
    m_pendingPatches.removeAll();
    for (const PatchInfo& applied : m_appliedPatches) {
        if (!(applied.type & ~types)) continue;
        PatchInfo kept = applied;
        kept.type = applied.type & ~types;
        if (VOerrno result = m_pendingPatches.pushBack(kept)) {
            release();
            return result;
        }
    }
    return start();
}

VOerrno FileSystemPatchManager::start() {
    // Stable insertion by relinking: entries equal in mount order keep
    // their order.
    VoListLinks* chain = m_pendingPatches.detachAll();
    while (chain) {
        VoListLinks* next = chain->next;
        const PatchInfo& entry = static_cast<Node*>(chain)->element();
        auto position = m_pendingPatches.begin();
        while (position != m_pendingPatches.end() && !mountsBefore(entry, *position)) ++position;
        m_pendingPatches.linkDetached(chain, position);
        chain = next;
    }

    m_jobResult.store(0, std::memory_order_relaxed);
    if (s_useWorkerSet && m_workerSet) {
        const VOerrno pushed = m_workerSet->pushJob(*this);
        if (pushed != VO_EOK) {
            // Not queued: nobody will run it.
            setPending(0);
            release();
        }
        return pushed;
    }
    doJob();
    return VO_EOK;
}

VOerrno FileSystemPatchManager::mapIDToContentID(unsigned layer, const VoContentID& content) {
    try {
        if (!m_idToContentID.emplace(layer, content).second) return voErrnoSilent(VO_EALREADY);
    } catch (const std::bad_alloc&) {
        return voErrnoSilent(VO_ENOMEM);
    }
    return VO_EOK;
}

void FileSystemPatchManager::clearIDToContentIDMap() { m_idToContentID.clear(); }

const VoContentID* FileSystemPatchManager::findContentID(unsigned layer) const {
    auto found = m_idToContentID.find(layer);
    if (found == m_idToContentID.end()) {
        voErrnoSilent(VO_EINVAL);
        return nullptr;
    }
    return &found->second;
}

VOerrno FileSystemPatchManager::terminate() { return m_terminateSignal.raise(); }

void FileSystemPatchManager::doJob() {
    if (m_terminateSignal.poll() == VO_EOK) return;

    VoFileStream* stream = StorageGlobals::s_discFileStream;
    VoFileStreamDeviceFileSystem* device = StorageGlobals::s_discFileStreamDevice;
    VoContentManager* content = StorageGlobals::s_contentManager;
    if (stream) {
        stream->sleep(nullptr);
        stream->getIdleSignal().wait(VO_INFINITE);
    }

    // The common start of the two lists stays mounted.
    auto applied = m_appliedPatches.begin();
    auto pending = m_pendingPatches.begin();
    std::uint64_t common = 0;
    while (applied != m_appliedPatches.end() && pending != m_pendingPatches.end() && applied->sameArchive(*pending)) {
        // An archive that stays may now serve fewer (or more) types.
        applied->type = pending->type;
        ++applied;
        ++pending;
        ++common;
    }
    // Newest first, so that each unmount takes off the volume of the entry
    // it removes.
    while (m_appliedPatches.size() > common) {
        auto last = --m_appliedPatches.end();
        const bool mounted = !last->path.isEmpty();
        m_appliedPatches.remove(last);
        if (!mounted) continue;
        const VOerrno result = device ? device->unpatch(nullptr) : voErrnoSilent(VO_ENODEV);
        m_jobResult.store(result, std::memory_order_relaxed);
        if (result != VO_EOK) break;
    }

    if (m_terminateSignal.poll() == VO_EOK) {
        if (stream) stream->wake(nullptr);
        return;
    }

    VoContentID disc;
    if (content) content->getDiscContentID(disc);

    if (m_jobResult.load(std::memory_order_relaxed) == VO_EOK) {
        for (; pending != m_pendingPatches.end(); ++pending) {
            const PatchInfo& entry = *pending;
            if (!entry.path.isEmpty()) {
                VoStringStatic<260u> path(entry.path);
                VOerrno result = VO_EOK;
                if (!device || !content) {
                    result = voErrnoSilent(VO_ENODEV);
                } else if (entry.contentID.isEmpty()) {
                    log("Patching %s from content%s\n", path.c_str(), "");
                    result = device->patchFromVolume(path.c_str(), disc, 0, &m_terminateSignal, true, nullptr);
                } else {
                    const Content::Type type = content->getContentType(entry.contentID);
                    if (type == Content::Disc && (entry.type & Audio)) {
                        if (path.c_str()[0] != '/') {
                            VoStringStatic<260u> rooted("/");
                            if (!rooted.append(entry.path.c_str())) result = voErrnoSilent(VO_ENAMETOOLONG);
                            path = rooted;
                        }
                        if (result == VO_EOK) {
                            log("Patching %s from content%s\n", path.c_str(), "");
                            result = device->patchFromVolume(path.c_str(), entry.contentID, 0, &m_terminateSignal,
                                                             true, nullptr);
                        }
                    } else {
                        if (type == Content::Downloaded) {
                            const int written =
                                path.sprintf("/download/%s/%s", entry.contentID.getName(), entry.path.c_str());
                            if (written < 0 || static_cast<std::size_t>(written) >= path.getCapacity())
                                result = voErrnoSilent(VO_ENAMETOOLONG);
                        }
                        if (result == VO_EOK) {
                            log("Patching %s from disc\n", path.c_str());
                            result = device->patchFromNestedVolume(
                                path.c_str(), &m_terminateSignal, type == Content::Disc || type == Content::Installed,
                                nullptr);
                        }
                    }
                }
                m_jobResult.store(result, std::memory_order_relaxed);
                log("Patch of %s complete, result was 0x%x\n", path.c_str(), static_cast<unsigned>(result));
                if (result != VO_EOK) break;
            }
            if (VOerrno result = m_appliedPatches.pushBack(entry)) {
                m_jobResult.store(result, std::memory_order_relaxed);
                break;
            }
        }
    }

    if (stream) stream->wake(nullptr);
    release();
}

}  // namespace game
