#pragma once
// One request of the file stream: counted, waited on through its done
// signal, served chunk by chunk by the stream's thread.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoRefCount.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoFileStreamSlotPool.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

struct VoFileStreamOperation {
    // What the result preview reports.
    enum Type : std::uint32_t {
        exists = 0, getFileFlags, getSize, dir, rm, read, readNext, write, writeNext, open, close,
    };
};

class VoFileStreamOp : public VoRefCountAlloc {
public:
    enum Operation : std::uint32_t { read = 0, write = 1, remove = 2, openRead = 3, openWrite = 4, close = 5 };
    enum Transformed : std::uint32_t { transformed = 0, plain = 1 };
    enum TransferType : std::uint32_t { buffered = 0, direct = 1 };
    enum TransferState : std::uint32_t { closeWhenDone = 0, keepOpen = 1 };

    static constexpr std::uint32_t kNoHandle = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNotInOpenSet = 0xFFFFFFFFu;

    // An empty record from `pool`: renew makes it a request.
    explicit VoFileStreamOp(VoFileStreamSlotPool* pool) : VoRefCountAlloc(pool) {}

    // Makes a new or kept record a request.
    void renew(const char* path, Operation operation, VoFilePriority::Priority priority, std::uint64_t fileSize,
               std::uint32_t fileBlocks, Transformed transformedFlag, TransferType transferType,
               std::uint64_t length, std::uint32_t blockCount, std::uint64_t offset, std::uint32_t firstBlock,
               std::uint8_t* buffer, std::uint32_t bufferSize, TransferState transferState,
               VOerrno expectedResult, const VoRefPointerShared<VoFileStreamOp>& previous, std::uint32_t id,
               std::uint32_t deviceTag) {
        m_doneSignal.reset();
        m_cancelSignal.reset();
        m_result = VO_EINPROGRESS;
        m_path = path ? path : "";
        m_operation = operation;
        m_priority = priority;
        m_fileSize = fileSize;
        m_fileBlocks = fileBlocks;
        m_transformed = transformedFlag;
        m_transferType = transferType;
        m_length = length;
        m_blockCount = blockCount;
        m_offset = offset;
        m_firstBlock = firstBlock;
        m_buffer = buffer;
        m_bufferSize = bufferSize;
        m_transferState = transferState;
        m_expectedResult = expectedResult;
        m_previous = previous;
        m_id = id;
        m_deviceTag = deviceTag;
        m_bytesDone = 0;
        m_blocksDone = 0;
        m_handle = kNoHandle;
        m_openSlot = kNotInOpenSet;
    }

    // The last reference is gone (under the records' reference lock): the
    // record is kept built, events and all, for the next request; it lets go
    // of its predecessor now so that chains do not outlive their use.
    void garbageCollect() override {
        m_previous = nullptr;
        auto* pool = static_cast<VoFileStreamSlotPool*>(getPool());
        if (pool && pool->keepSpare(this)) return;
        VoRefCountAlloc::garbageCollect();
    }

    // For the slot pool: ends a kept record.
    static void destroySpare(void* spare) {
        auto* op = static_cast<VoFileStreamOp*>(spare);
        VoIAllocPool* pool = op->getPool();
        op->~VoFileStreamOp();
        pool->deallocate(op);
    }

    // Done: the signal is raised and a result is in place.
    bool isDone() const { return m_doneSignal.wait(0) == VO_EOK && m_result != VO_EINPROGRESS; }
    VOerrno wait(std::uint32_t milliseconds) const { return m_doneSignal.wait(milliseconds); }
    // Bytes delivered (reads) or written so far; final once done.
    std::uint64_t getByteCount() const { return m_bytesDone; }

    VoSignal m_doneSignal{false, false};
    VOerrno m_result = VO_EINPROGRESS;
    VoStringStatic<260u> m_path;
    Operation m_operation;
    VoFilePriority::Priority m_priority;
    std::uint64_t m_fileSize;
    std::uint32_t m_fileBlocks;
    Transformed m_transformed;
    TransferType m_transferType;
    std::uint64_t m_length;
    std::uint32_t m_blockCount;
    std::uint64_t m_offset;
    std::uint32_t m_firstBlock;
    std::uint8_t* m_buffer = nullptr;
    std::uint32_t m_bufferSize;
    TransferState m_transferState;
    VOerrno m_expectedResult;
    VoRefPointerShared<VoFileStreamOp> m_previous;
    std::uint32_t m_id;
    std::uint32_t m_deviceTag;
    std::uint64_t m_bytesDone = 0;
    std::uint32_t m_blocksDone = 0;
    std::uint32_t m_handle = kNoHandle;
    VoSignal m_cancelSignal{false, false};
    // Where the record sits in its stream's open-file set.
    std::uint32_t m_openSlot = kNotInOpenSet;
};

using VoFileStreamOpRef = VoRefPointerShared<VoFileStreamOp>;

}  // namespace vorn
