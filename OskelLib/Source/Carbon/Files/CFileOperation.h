#pragma once
// A long file operation (an asynchronous copy of a set of files, a data-pack
// installation) that waits for its turn on the file operation queue and
// tells its listeners how it gets on with "FOSt" messages.
//
// The operation is its own broadcaster, lock and semaphore: the lock guards
// the four fields, the semaphore is signalled when the operation may run (its
// turn, a cancel, or an early end). Its identity is its address. Identities
// are looked up in the registry of live operations before use, so a stale
// identity (an operation that has ended) is recognised and ignored.

#include <cstdint>

#include "Dizi/NBroadcaster.h"
#include "Dizi/NMutex.h"
#include "Dizi/NSemaphore.h"

// 'FOSt': the message carries a const CFileOperationStatusRecord*.
inline constexpr NBroadcastMsg kFileOperationStatusMessage = 0x464F5374;

enum CFileOperationState : int32_t {
    kFileOperationPreparing = 0,
    kFileOperationWaiting = 1,
    kFileOperationCopying = 2,
    kFileOperationFinished = 3,
};

struct CFileOperationStatusRecord {
    uint64_t operation;
    int32_t state;
    int32_t status;
    int64_t bytesDone;
    int64_t bytesTotal;
};

class CFileOperation : public NBroadcaster, public NMutex, public NSemaphore {
public:
    // Registers the operation as live.
    CFileOperation();
    // Unregisters it; the caller has removed it from the queue.
    ~CFileOperation() override;

    unsigned long GetIdentity() const { return reinterpret_cast<unsigned long>(this); }

    // The four fields; callers hold the lock (NMutex) while they change them.
    int32_t mState = kFileOperationPreparing;
    int32_t mStatus = 0;
    int64_t mBytesDone = 0;
    int64_t mBytesTotal = 0;

    // The fields, read under the lock, with the identity in front.
    CFileOperationStatusRecord GetStatusRecord();
    // Sends "FOSt" with the fields of this moment (taken under the lock,
    // sent without it).
    void SendStatus();

    // Ends the operation's life as seen from outside, in one step: no longer
    // live, and out of `queue` (which releases the next one). Call it once
    // the work is done, before the last message and the destruction.
    void Retire(class CFileOperationQueue* queue);

    // Runs `work` with the live operation of that identity while holding the
    // registry (so it cannot end meanwhile); false when none is live.
    template <class Work>
    static bool WithLiveOperation(unsigned long identity, Work&& work) {
        if (identity == 0) return false;
        RegistryLock lock;
        CFileOperation* operation = FindLive(identity);
        if (!operation) return false;
        work(*operation);
        return true;
    }

private:
    struct RegistryLock {
        RegistryLock();
        ~RegistryLock();
    };
    static CFileOperation* FindLive(unsigned long identity);
};
