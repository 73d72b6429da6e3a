#include "Carbon/Files/CFileOperation.h"

#include <mutex>

#include "Carbon/Files/CFileOperationQueue.h"
#include <unordered_set>

namespace {

// Live operations by identity. Never destroyed: operations may end while
// the process exits.
struct Registry {
    std::recursive_mutex lock;
    std::unordered_set<unsigned long> live;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

CFileOperation::RegistryLock::RegistryLock() { TheRegistry().lock.lock(); }
CFileOperation::RegistryLock::~RegistryLock() { TheRegistry().lock.unlock(); }

CFileOperation* CFileOperation::FindLive(unsigned long identity) {
    Registry& registry = TheRegistry();
    return registry.live.count(identity) ? reinterpret_cast<CFileOperation*>(identity) : nullptr;
}

CFileOperation::CFileOperation() : NSemaphore(0) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.lock);
    registry.live.insert(GetIdentity());
}

CFileOperation::~CFileOperation() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.lock);
    registry.live.erase(GetIdentity());
}

CFileOperationStatusRecord CFileOperation::GetStatusRecord() {
    NMutexLock lock(*this);
    return CFileOperationStatusRecord{GetIdentity(), mState, mStatus, mBytesDone, mBytesTotal};
}

void CFileOperation::SendStatus() {
    const CFileOperationStatusRecord record = GetStatusRecord();
    BroadcastMessage(kFileOperationStatusMessage, &record);
}

void CFileOperation::Retire(CFileOperationQueue* queue) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::recursive_mutex> lock(registry.lock);
    registry.live.erase(GetIdentity());
    if (queue) queue->Remove(GetIdentity());
}
