#include "zndx_utilities/VoZNDXStorageInterface.h"

#include <cstring>
#include <new>

#include "Tovrash/WinBase.h"
#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLink.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PRenderInterface.h"
#include "ZNDX/Core/PSchema.h"
#include "ZNDX/Core/PSemaphore.h"
#include "core/parallel/VoWorkerSet.h"
#include "core/storage/VoStorageManager.h"
#include "zndx_utilities/VoZNDXAllocatorStack.h"
#include "zndx_utilities/VoZNDXStorageRegister.h"
#include "zndx_utilities/VoZNDXStream2.h"

namespace vorn {

ZNDX::PRenderInterface* VoZNDXStorageJob::s_targetRenderInterface = nullptr;

namespace {

bool fits(const char* text, std::size_t capacity) { return std::strlen(text) < capacity; }

// The engine code of a failed scene-graph load.
VOerrno loadError(ZNDX::PResult result, const VoZNDXStorageOp& operation) {
    if (operation.isCancelled()) return VO_ECANCELED;
    if (result == ZNDX::PRESULT_FILE_NOT_OPENED) return VO_ENOENT;
    if (result == ZNDX::PRESULT_OUT_OF_MEMORY) return VO_ENOMEM;
    return VO_EIO;
}

struct DirectoryNode : ZNDX::PListNode {
    char* directory;
};

}  // namespace

// ---------------------------------------------------------------------------
// job

VoCriticalSection& VoZNDXStorageJob::loadSettingsLock() {
    // Built on first use and never destroyed: jobs may run at exit.
    alignas(VoCriticalSection) static unsigned char storage[sizeof(VoCriticalSection)];
    static VoCriticalSection* lock = new (storage) VoCriticalSection;
    return *lock;
}

VoZNDXStorageJob::VoZNDXStorageJob(VoZNDXStorageInterface* owner) : m_owner(owner) {
    if (owner) {
        m_storageManager = &owner->getStorageManager();
        m_interfaceName = owner->getName();
    }
}

VoZNDXStorageJob::VoZNDXStorageJob(const VoZNDXStorageJob& other) : VoZNDXStorageJob(other.m_owner) {}

void VoZNDXStorageJob::setupForRead(const VoZNDXStorageOpRef& operation, const char* path, VoIAllocPool* pool,
                                    std::uint32_t& databaseId, bool bindAfterLoad, bool bindIndicesAfterLoad,
                                    bool bindTexturesAfterLoad, VoZNDXAllocateCallback textureAllocate,
                                    VoZNDXReleaseCallback textureRelease, std::uint32_t replaceDatabaseId,
                                    bool resolveLinks, std::uint32_t) {
    m_operation = operation;
    m_requestedPath = path ? path : "";
    m_fullPath = "";
    m_pool = pool;
    m_databaseId = &databaseId;
    m_bindDataBlocks = bindAfterLoad;
    m_bindIndexSources = bindIndicesAfterLoad;
    m_bindTexturesAfterLoad = bindTexturesAfterLoad;
    m_textureAllocate = textureAllocate;
    m_textureRelease = textureRelease;
    m_replaceDatabaseId = replaceDatabaseId;
    m_resolveLinks = resolveLinks;
    m_loadedCount = 0;
}

void VoZNDXStorageJob::setFullPath(const char* path) {
    // The stream looks jobs up by this path under the interface lock.
    if (m_owner) {
        VoCriticalSectionLock hold(m_owner->getLock());
        m_fullPath = path;
    } else {
        m_fullPath = path;
    }
}

void VoZNDXStorageJob::doJob() {
    VoZNDXAllocatorStack& stack = VoZNDXAllocatorStack::it();
    VOerrno result;
    {
        VoZNDXAllocatorStack::PushToStack push(stack, m_pool ? m_pool : stack.getDefaultPool());
        result = loadDatabase();
        if (result == VO_EOK && m_resolveLinks) result = resolveAllLinksForDatabase();
        m_operation->complete(result);
    }
    // Frees the job for reuse.
    if (m_owner) {
        VoCriticalSectionLock hold(m_owner->getLock());
        m_operation = nullptr;
    } else {
        m_operation = nullptr;
    }
}

VOerrno VoZNDXStorageJob::exists(const char* path) {
    VoStorageOpRef probe = m_storageManager->exists(path, 0xFFFFFFFFu);
    if (!probe) return voErrnoSilent(VO_ENOMEM);
    if (probe->wait(VO_INFINITE) != VO_EOK) return voErrnoSilent(VO_EINPROGRESS);
    return probe->m_result == VO_EOK ? VO_EOK : VO_ENOENT;
}

VOerrno VoZNDXStorageJob::findFullPath() {
    const char* requested = m_requestedPath.c_str();
    if (requested[0] == '/') {
        setFullPath(requested);
        return exists(requested);
    }
    bool tooLong = false;
    // Next to the last file found, or under the current directory.
    Path candidate;
    if (!m_fullPath.isEmpty()) {
        candidate = m_fullPath.c_str();
        char* slash = std::strrchr(candidate.getBuffer(), '/');
        if (slash) slash[1] = 0;
        else candidate = "";
    } else {
        candidate = m_storageManager->cd().c_str();
    }
    if (candidate.append(requested)) {
        setFullPath(candidate.c_str());
        const VOerrno found = exists(candidate.c_str());
        if (found != VO_ENOENT) return found;
    } else {
        tooLong = true;
    }

    ZNDX::PListHead* lists[2] = {ZNDX::PLinkResolver::s_highPriorityDirectoryList,
                                 ZNDX::PLinkResolver::s_lowPriorityDirectoryList};
    for (ZNDX::PListHead* list : lists) {
        if (!list) continue;
        for (ZNDX::PListNode* node = list->getHead(); node; node = node->next) {
            const char* directory = static_cast<DirectoryNode*>(node)->directory;
            if (!directory) continue;
            if (const char* colon = std::strchr(directory, ':')) directory = colon + 1;
            bool relative = false;
            if (directory[0] == '.') {
                directory += directory[1] ? 2 : 1;
                relative = true;
            }
            candidate = "";
            bool fitted = true;
            if (relative || directory[0] != '/') fitted = candidate.append(m_storageManager->cd().c_str());
            fitted = fitted && candidate.append(directory);
            const std::uint32_t length = candidate.getLength();
            if (fitted && (length == 0 || candidate.c_str()[length - 1] != '/')) fitted = candidate.append("/");
            fitted = fitted && candidate.append(requested);
            if (!fitted) {
                tooLong = true;
                continue;
            }
            setFullPath(candidate.c_str());
            const VOerrno found = exists(candidate.c_str());
            if (found != VO_ENOENT) return found;
        }
    }
    return voErrnoSilent(tooLong ? VO_ENAMETOOLONG : VO_ENOENT);
}

VOerrno VoZNDXStorageJob::loadByFullPath(bool applyTextureOptions, std::uint32_t& id) {
    id = 0;
    if (m_loadedCount >= kMaxLoadedDatabases) return voErrnoSilent(VO_ENOMEM);
    VoStringStatic<VoZNDXStorageInterface::kPathCapacity> name(m_interfaceName.c_str());
    if (!name.append(":") || !name.append(m_fullPath.c_str())) return voErrnoSilent(VO_ENAMETOOLONG);

    m_operation->m_streamResult = VO_EOK;
    ZNDX::PResult result;
    {
        VoCriticalSectionLock hold(loadSettingsLock());
        if (m_bindDataBlocks) ZNDX::PDataBlock::s_targetRenderInterface = s_targetRenderInterface;
        if (m_bindIndexSources) ZNDX::PRenderIndexSource::s_targetRenderInterface = s_targetRenderInterface;
        if (applyTextureOptions) {
            const bool both = m_textureAllocate && m_textureRelease;
            ZNDX::PTexture::s_allocCallback = both ? m_textureAllocate : nullptr;
            ZNDX::PTexture::s_deallocCallback = both ? m_textureRelease : nullptr;
            ZNDX::PTexture::s_bindTexturesAfterLoad = m_bindTexturesAfterLoad;
            if (m_replaceDatabaseId != 0) {
                ZNDX::PDatabase* replaced = ZNDX::PLinkResolver::writeLock(m_replaceDatabaseId, false);
                ZNDX::PLinkResolver::releaseWriteLock(replaced);
                ZNDX::PTexture::s_overwriteTextureDatabase = replaced;
            }
        }
        result = ZNDX::PLinkResolver::getDatabase(id, name.c_str(), nullptr, true);
        ZNDX::PTexture::s_overwriteTextureDatabase = nullptr;
        ZNDX::PDataBlock::s_targetRenderInterface = nullptr;
        ZNDX::PRenderIndexSource::s_targetRenderInterface = nullptr;
    }
    if (result != ZNDX::PRESULT_OK) {
        id = 0;
        // A stream that failed may leave nothing to open: its reason wins.
        const VOerrno streamResult = m_operation->m_streamResult;
        if (streamResult != VO_EOK && !m_operation->isCancelled()) return voErrnoSilent(VO_EIO);
        return voErrnoSilent(loadError(result, *m_operation));
    }
    // Parsed from data that was cut, damaged or cancelled: not kept.
    if (const VOerrno streamResult = m_operation->m_streamResult) {
        ZNDX::PLinkResolver::unload(id);
        id = 0;
        return voErrnoSilent(streamResult == VO_ECANCELED || m_operation->isCancelled() ? VO_ECANCELED : VO_EIO);
    }
    m_loadedDatabases[m_loadedCount++] = id;
    return VO_EOK;
}

VOerrno VoZNDXStorageJob::loadDatabase() {
    unsigned id = 0;
    const ZNDX::PResult found = ZNDX::PLinkResolver::getDatabase(id, m_requestedPath.c_str(), nullptr, false);
    if (found == ZNDX::PRESULT_OK) {
        setFullPath(m_requestedPath.c_str());
        if (m_loadedCount >= kMaxLoadedDatabases) return voErrnoSilent(VO_ENOMEM);
        m_loadedDatabases[m_loadedCount++] = id;
        *m_databaseId = id;
        return VO_EOK;
    }
    if (found != ZNDX::PRESULT_NOT_FOUND) {
        setFullPath(m_requestedPath.c_str());
        return voErrnoSilent(loadError(found, *m_operation));
    }
    if (VOerrno missing = findFullPath()) return missing;
    std::uint32_t loaded = 0;
    if (VOerrno failed = loadByFullPath(true, loaded)) return failed;
    *m_databaseId = loaded;
    return VO_EOK;
}

namespace {

using ZNDX::PLinkRequestBase;
using ZNDX::PLinkResolver;

// Takes the request out of the in-resolution list.
void leaveInResolution(PLinkRequestBase& request) {
    PLinkResolver::s_inResolutionList.lock();
    PLinkRequestBase* previous = nullptr;
    for (PLinkRequestBase* walk = PLinkResolver::s_inResolutionList.m_head; walk; walk = walk->m_next) {
        if (walk == &request) {
            PLinkResolver::s_inResolutionList.unlinkAfter(previous, request);
            break;
        }
        previous = walk;
    }
    PLinkResolver::s_inResolutionList.unlock();
}

void moveToUnresolvable(PLinkRequestBase& request) {
    leaveInResolution(request);
    PLinkResolver::s_unresolvableList.lockAndAddElementToEnd(request);
}

}  // namespace

VOerrno VoZNDXStorageJob::resolveAllLinksForDatabase() {
    VOerrno remembered = VO_EOK;
    for (;;) {
        // The first waiting request held by a database this job loaded.
        PLinkRequestBase* request = nullptr;
        PLinkResolver::s_toResolveList.lock();
        PLinkRequestBase* previous = nullptr;
        for (PLinkRequestBase* walk = PLinkResolver::s_toResolveList.m_head; walk && !request; walk = walk->m_next) {
            const unsigned holderDatabase = walk->m_holder ? walk->m_holder->getDatabase().getId() : 0;
            for (std::uint32_t i = 0; i < m_loadedCount; ++i)
                if (m_loadedDatabases[i] == holderDatabase) request = walk;
            if (!request) previous = walk;
        }
        if (request) {
            PLinkResolver::s_toResolveList.unlinkAfter(previous, *request);
            if (PLinkResolver::s_waitingRequestsSemaphore) ZNDX::PSemaphore::wait(PLinkResolver::s_waitingRequestsSemaphore);
            PLinkResolver::s_inResolutionList.lockAndAddElementToStart(*request);
        }
        PLinkResolver::s_toResolveList.unlock();
        if (!request) break;

        const char* text = request->m_text ? request->m_text : "";
        unsigned id = 0;
        const ZNDX::PResult found = PLinkResolver::getDatabase(id, text, nullptr, false);
        if (found == ZNDX::PRESULT_NOT_FOUND) {
            m_requestedPath = text;
            if (char* hash = std::strchr(m_requestedPath.getBuffer(), '#')) *hash = 0;
            if (m_requestedPath.isEmpty() || findFullPath() != VO_EOK) {
                moveToUnresolvable(*request);
                continue;
            }
            std::uint32_t loaded = 0;
            const VOerrno failed = loadByFullPath(false, loaded);
            if (failed != VO_EOK) {
                moveToUnresolvable(*request);
                if (failed == VO_ENOMEM && m_loadedCount >= kMaxLoadedDatabases) remembered = VO_ENOMEM;
                if (m_operation->isCancelled()) {
                    remembered = VO_ECANCELED;
                    break;
                }
                continue;
            }
        } else if (found != ZNDX::PRESULT_OK) {
            moveToUnresolvable(*request);
            continue;
        }
        if (PLinkResolver::resolveLink(request->m_holder, text, request->getLinkProxy(), false) != ZNDX::PRESULT_OK) {
            moveToUnresolvable(*request);
            voErrnoSilent(VO_ENOENT);
            continue;
        }
        request->m_target = request->getLinkProxy().get();
        request->m_holder->getDatabase().decrementRemainingLinkCount();
        leaveInResolution(*request);
        delete request;
        PLinkResolver::s_allLinkRequestsSaved = false;
    }
    return remembered;
}

// ---------------------------------------------------------------------------
// interface

VoZNDXStorageInterface::VoZNDXStorageInterface(VoStorageManager& storageManager, VoWorkerSet& workerSet,
                                               const char* name, unsigned int bufferSize, VoIAllocPool& pool)
    : m_pool(pool),
      m_storageManager(storageManager),
      m_workerSet(workerSet),
      m_name(name ? name : ""),
      m_bufferSize(bufferSize),
      m_jobs(pool),
      m_resourceType(m_name.c_str(), &VoZNDXStream2::create, nullptr) {
    m_bookkeeping = static_cast<std::uint32_t*>(pool.allocate(kOperationSlots * sizeof(std::uint32_t), 4));
    void* memory = pool.allocate(sizeof(OperationPool), alignof(OperationPool));
    if (m_bookkeeping && memory)
        m_operations = new (memory) OperationPool(
            &pool, kOperationSlots * sizeof(VoZNDXStorageOp), alignof(VoZNDXStorageOp),
            VoMemorySlot::VoSlotInitialiser(0, "zndx_storage_operations", nullptr, kOperationSlots,
                                            sizeof(VoZNDXStorageOp), m_bookkeeping));
    else if (memory)
        pool.deallocate(memory);
    m_jobs.capacitySetIncrease(8, kJobLimit);
    ZNDX::PResourceType::registerResourceType(m_resourceType);
    const VOerrno registered = VoZNDXStorageRegister::it().registerInterface(m_name.c_str(), this);
    m_registered = registered == VO_EOK;
}

VoZNDXStorageInterface::~VoZNDXStorageInterface() {
    // Jobs use this object until their worker has finished with them.
    for (;;) {
        bool pending = false;
        {
            VoCriticalSectionLock hold(m_lock);
            for (const VoZNDXStorageJob& job : m_jobs) pending = pending || job.isPending();
        }
        if (!pending) break;
        Tovrash::Sleep(1);
    }
    if (m_registered) VoZNDXStorageRegister::it().unregisterInterface(m_name.c_str(), this);
    ZNDX::PResourceType::unregisterResourceType(m_resourceType);
    m_jobs.capacitySetDecrease(0, kJobLimit);
    // Operations still held by callers keep their slots: the pool stays
    // then rather than be freed under them.
    if (m_operations && m_operations->getSizeUsed() == 0) {
        m_operations->~OperationPool();
        m_pool.deallocate(m_operations);
        m_pool.deallocate(m_bookkeeping);
    }
}

std::uint64_t VoZNDXStorageInterface::getJobCount() const {
    VoCriticalSectionLock hold(m_lock);
    return m_jobs.size();
}

VoZNDXStorageJob* VoZNDXStorageInterface::getNewJob() {
    VoCriticalSectionLock hold(m_lock);
    for (VoZNDXStorageJob& job : m_jobs)
        if (job.isFree() && !job.isPending()) return &job;
    const std::uint64_t count = m_jobs.size();
    if (count == m_jobs.capacity()) {
        if (kJobLimit < count + 1) {
            voErrnoSilent(VO_ENOMEM);
            return nullptr;
        }
        std::uint64_t grown = count + count / 2 > count + 1 ? count + count / 2 : count + 1;
        if (grown > kJobLimit) grown = kJobLimit;
        if (m_jobs.capacitySetIncrease(grown, kJobLimit) != VO_EOK) return nullptr;
    }
    if (m_jobs.pushBack(VoZNDXStorageJob(this)) != VO_EOK) return nullptr;
    return &m_jobs.back();
}

VoZNDXStorageOpRef VoZNDXStorageInterface::findOperation(const char* path) {
    VoCriticalSectionLock hold(m_lock);
    if (!path) return VoZNDXStorageOpRef();
    // Only jobs at work: a free job keeps the path of its last load.
    for (const VoZNDXStorageJob& job : m_jobs)
        if (!job.isFree() && std::strncmp(job.getFullPath(), path, kPathCapacity) == 0) return job.getOperation();
    return VoZNDXStorageOpRef();
}

VoZNDXStorageOpRef VoZNDXStorageInterface::read(const char* path, VoIAllocPool* pool, std::uint32_t& databaseId,
                                                std::uint32_t replaceDatabaseId, bool bindAfterLoad,
                                                bool bindIndicesAfterLoad, bool bindTexturesAfterLoad,
                                                VoZNDXAllocateCallback textureAllocate,
                                                VoZNDXReleaseCallback textureRelease, bool resolveLinks,
                                                VoFilePriority::Priority priority, std::uint32_t last) {
    VoZNDXStorageOpRef operation;
    VoZNDXStorageJob* job = nullptr;
    {
        VoCriticalSectionLock hold(m_lock);
        void* memory = m_operations ? m_operations->allocate(sizeof(VoZNDXStorageOp), alignof(VoZNDXStorageOp))
                                    : nullptr;
        if (!memory) {
            voErrnoSilent(VO_ENOMEM);
            return operation;
        }
        operation = new (memory) VoZNDXStorageOp(m_operations, priority);
        if (!path || !*path) {
            operation->complete(voErrnoSilent(VO_ENOENT));
            return operation;
        }
        // Never a cut path: it would name another file.
        if (!fits(path, kPathCapacity)) {
            operation->complete(voErrnoSilent(VO_ENAMETOOLONG));
            return operation;
        }
        job = getNewJob();
        if (!job) {
            operation->complete(voErrnoSilent(VO_EMFILE));
            return operation;
        }
        job->setupForRead(operation, path, pool, databaseId, bindAfterLoad, bindIndicesAfterLoad,
                          bindTexturesAfterLoad, textureAllocate, textureRelease, replaceDatabaseId, resolveLinks,
                          last);
    }
    // Outside the lock: a set without workers runs the job right here.
    if (m_workerSet.pushJob(*job) != VO_EOK) {
        job->clearPending();
        {
            VoCriticalSectionLock hold(m_lock);
            VoZNDXStorageJob* free = job;
            free->setupForRead(VoZNDXStorageOpRef(), "", nullptr, databaseId, false, false, false, nullptr, nullptr,
                               0, false, 0);
        }
        operation->complete(voErrnoSilent(VO_EMFILE));
    }
    return operation;
}

}  // namespace vorn
