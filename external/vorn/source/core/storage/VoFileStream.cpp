#include "core/storage/VoFileStream.h"

#include <cstring>
#include <new>

#include "Tovrash/WinBase.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {

namespace {

constexpr std::uint32_t kDeviceTag = 0xFFFFFFFFu;
constexpr std::uint64_t kFarAway = ~std::uint64_t(0);
constexpr std::size_t kSlotSize = (sizeof(VoFileStreamOp) + 15) / 16 * 16;

std::uint32_t clampToU32(std::uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(value); }

}  // namespace

VoFileStream::VoFileStream(VoIFileStreamDevice& device, VoIAllocPool& pool, std::uint32_t processor,
                           std::uint32_t blocksPerRequest)
    : VoTask("VoFileStream", nullptr),
      m_device(device),
      m_pool(pool),
      m_operationPool(VoFileStreamSlotPool::create(pool, kOperationSlots, kSlotSize, &VoFileStreamOp::destroySpare)),
      m_queues{Queue(pool), Queue(pool), Queue(pool)},
      m_thread("VoFileStream", 0x8000),
      m_blocksPerRequest(blocksPerRequest) {
    for (Queue& queue : m_queues)
        if (queue.reserve(kOperationSlots) != VO_EOK) voErrnoSilent(VO_ENOMEM);
    const std::uint64_t maxRequest = std::uint64_t(blocksPerRequest) * device.getBlockSize();
    m_maxRequestBytes = clampToU32(maxRequest);
    m_bufferSize = clampToU32(maxRequest + device.getGranularity() + 512);
    std::uint64_t alignment = device.getBufferAlignment();
    if (alignment == 0) alignment = 1;
    for (StreamBuffer& buffer : m_buffers)
        buffer.data = static_cast<std::uint8_t*>(pool.allocate(m_bufferSize, static_cast<std::size_t>(alignment)));
    if (void* room = pool.allocate(kOperationSlots * sizeof(VoFileStreamOpRef), alignof(VoFileStreamOpRef))) {
        m_openSet = static_cast<VoFileStreamOpRef*>(room);
        for (std::uint32_t i = 0; i < kOperationSlots; ++i) new (m_openSet + i) VoFileStreamOpRef();
    }
    m_thread.setProcessor(processor);
    m_started = m_thread.start(&VoTask::threadFunction, static_cast<VoThreePhaseProcess*>(this)) == VO_EOK;
}

VoFileStream::~VoFileStream() {
    terminate();
    for (Queue& queue : m_queues) queue.clear();
    m_ioStage.empty();
    m_transformStage.empty();
    m_previewStage.empty();
    for (StreamBuffer& buffer : m_buffers)
        if (buffer.data) m_pool.deallocate(buffer.data);
    if (m_openSet) {
        for (std::uint32_t i = 0; i < kOperationSlots; ++i) m_openSet[i].~VoFileStreamOpRef();
        m_pool.deallocate(m_openSet);
    }
    // Records still held elsewhere keep their pool until they are released.
    if (m_operationPool) m_operationPool->retire();
}

// ---- Queries ------------------------------------------------------------------------------

std::uint32_t VoFileStream::nextId() {
    std::uint32_t id = m_operationIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    while (id == 0) id = m_operationIdCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    return id;
}

VOerrno VoFileStream::exists(const char* path, std::uint32_t) {
    const std::uint32_t id = nextId();
    const VOerrno result = m_device.exists(path, kDeviceTag);
    if (!m_resultPreviewDelegate.isEmpty()) m_resultPreviewDelegate(id, path, VoFileStreamOperation::exists, result);
    return result;
}

VOerrno VoFileStream::getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t value) {
    const std::uint32_t id = nextId();
    const VOerrno result = m_device.getFileFlags(path, flags, value);
    if (!m_resultPreviewDelegate.isEmpty())
        m_resultPreviewDelegate(id, path, VoFileStreamOperation::getFileFlags, result);
    return result;
}

VOerrno VoFileStream::getSize(const char* path, std::uint64_t& size, std::uint64_t& storedSize, std::uint32_t) {
    const std::uint32_t id = nextId();
    std::uint32_t blocks = 0;
    bool transformed = false;
    const VOerrno result = m_device.getInfo(path, size, storedSize, blocks, transformed, kDeviceTag);
    if (!m_resultPreviewDelegate.isEmpty()) m_resultPreviewDelegate(id, path, VoFileStreamOperation::getSize, result);
    return result;
}

VOerrno VoFileStream::dir(const char* path, VoStorageDirectory& directory, std::uint32_t) {
    const std::uint32_t id = nextId();
    const VOerrno result = m_device.dir(path, directory, kDeviceTag);
    if (!m_resultPreviewDelegate.isEmpty()) m_resultPreviewDelegate(id, path, VoFileStreamOperation::dir, result);
    return result;
}

VOerrno VoFileStream::cache(VoFileCachePriority priority, const char* path, bool flag, std::uint32_t value) {
    return m_device.cache(priority, path, flag, value);
}

VOerrno VoFileStream::getPath(const VoFileStreamOpRef& op, VoStringStatic<260u>& out) const {
    if (!op) return VO_EINVAL;
    out = op->m_path;
    return VO_EOK;
}

// ---- Building requests ----------------------------------------------------------------

VoFileStream::Queue& VoFileStream::queueOf(std::int32_t priority) {
    return m_queues[priority == 0 ? 0 : priority == 1 ? 1 : 2];
}

VoFileStreamOpRef VoFileStream::newOp(const char* path, VoFileStreamOp::Operation operation,
                                      VoFilePriority::Priority priority, std::uint64_t fileSize,
                                      std::uint32_t fileBlocks, VoFileStreamOp::Transformed transformed,
                                      VoFileStreamOp::TransferType transferType, std::uint64_t length,
                                      std::uint32_t blockCount, std::uint64_t offset, std::uint32_t firstBlock,
                                      std::uint8_t* buffer, std::uint32_t bufferSize,
                                      VoFileStreamOp::TransferState state, VOerrno expected,
                                      const VoFileStreamOpRef& previous, std::uint32_t id) {
    if (!m_operationPool) return VoFileStreamOpRef();
    // A finished record kept built (its events too) is used before a new one.
    auto* op = static_cast<VoFileStreamOp*>(m_operationPool->takeSpare());
    if (!op) {
        void* memory = m_operationPool->allocate(sizeof(VoFileStreamOp), 16);
        if (!memory) return VoFileStreamOpRef();
        op = new (memory) VoFileStreamOp(m_operationPool);
    }
    op->renew(path, operation, priority, fileSize, fileBlocks, transformed, transferType, length, blockCount, offset,
              firstBlock, buffer, bufferSize, state, expected, previous, id, kDeviceTag);
    return VoFileStreamOpRef(op);
}

void VoFileStream::dropFinishedPrevious(VoFileStreamOp& op) {
    if (op.m_previous && op.m_previous->isDone() && !op.m_previous->m_previous) op.m_previous = nullptr;
}

VoFileStreamOpRef VoFileStream::fail(const VoFileStreamOpRef& op, VOerrno code) {
    op->m_result = code;
    previewResult(*op, code);
    {
        VoCriticalSectionLock hold(m_queueLock);
        dropFinishedPrevious(*op);
    }
    op->m_doneSignal.raise();
    return op;
}

VoFileStreamOpRef VoFileStream::enqueue(const VoFileStreamOpRef& op, bool openSet) {
    {
        VoCriticalSectionLock hold(m_queueLock);
        // After terminate nothing serves the queues any more.
        if (!m_terminating.load(std::memory_order_acquire) && queueOf(op->m_priority).pushBack(op) == VO_EOK) {
            if (openSet) addToOpenSet(op);
            m_requestSemaphore.post(1);
            return op;
        }
    }
    return fail(op, m_terminating.load(std::memory_order_acquire) ? VO_ECANCELED : VO_ENOMEM);
}

void VoFileStream::addToOpenSet(const VoFileStreamOpRef& op) {
    if (!m_openSet || op->m_openSlot != VoFileStreamOp::kNotInOpenSet) return;
    VoFileStreamOp* previous = op->m_previous.get();
    if (previous && previous->m_openSlot != VoFileStreamOp::kNotInOpenSet) {
        const std::uint32_t slot = previous->m_openSlot;
        previous->m_openSlot = VoFileStreamOp::kNotInOpenSet;
        op->m_openSlot = slot;
        m_openSet[slot] = op;
        return;
    }
    if (m_openCount >= kOperationSlots) return;
    op->m_openSlot = m_openCount;
    m_openSet[m_openCount++] = op;
}

void VoFileStream::removeFromOpenSet(VoFileStreamOp& op) {
    const std::uint32_t slot = op.m_openSlot;
    if (slot == VoFileStreamOp::kNotInOpenSet || !m_openSet) return;
    op.m_openSlot = VoFileStreamOp::kNotInOpenSet;
    const std::uint32_t last = --m_openCount;
    if (slot != last) {
        m_openSet[slot] = m_openSet[last];
        m_openSet[slot]->m_openSlot = slot;
    }
    m_openSet[last] = nullptr;  // may release the record: `op` is not used after
}

VoFileStreamOpRef VoFileStream::rm(const char* path, VoFilePriority::Priority priority, std::uint32_t) {
    const std::uint32_t id = nextId();
    VoFileStreamOpRef op =
        newOp(path, VoFileStreamOp::remove, priority, 0, 0, VoFileStreamOp::plain, VoFileStreamOp::direct, 0, 0, 0,
              0, nullptr, 0, VoFileStreamOp::closeWhenDone, VO_EOK, VoFileStreamOpRef(), id);
    if (!op) return op;
    if (VOerrno missing = m_device.exists(path, kDeviceTag)) return fail(op, missing);
    return enqueue(op, false);
}

VoFileStreamOpRef VoFileStream::open(const char* path, bool forWrite, VoFilePriority::Priority priority,
                                     std::uint32_t) {
    const std::uint32_t id = nextId();
    std::uint64_t size = 0, stored = 0;
    std::uint32_t blocks = 0;
    bool transformed = false;
    const VOerrno info = m_device.getInfo(path, size, stored, blocks, transformed, kDeviceTag);
    VoFileStreamOpRef op = newOp(path, forWrite ? VoFileStreamOp::openWrite : VoFileStreamOp::openRead, priority,
                                 size, blocks, transformed ? VoFileStreamOp::transformed : VoFileStreamOp::plain,
                                 VoFileStreamOp::direct, 0, 0, 0, 0, nullptr, 0, VoFileStreamOp::keepOpen, VO_EOK,
                                 VoFileStreamOpRef(), id);
    if (!op) return op;
    // A file opened for writing need not exist yet.
    if (info != VO_EOK && !(info == VO_ENOENT && forWrite)) return fail(op, info);
    return enqueue(op, true);
}

VoFileStreamOpRef VoFileStream::close(const VoFileStreamOpRef& target, std::uint32_t) {
    const std::uint32_t id = nextId();
    if (!target) {
        VoFileStreamOpRef op = newOp("", VoFileStreamOp::close, VoFilePriority::Priority(2), 0, 0,
                                     VoFileStreamOp::plain, VoFileStreamOp::direct, 0, 0, 0, 0, nullptr, 0,
                                     VoFileStreamOp::closeWhenDone, VO_EOK, VoFileStreamOpRef(), id);
        return op ? fail(op, VO_EINVAL) : op;
    }
    VoFilePriority::Priority priority;
    {
        VoCriticalSectionLock hold(m_queueLock);
        priority = target->m_priority;
    }
    VoFileStreamOpRef op =
        newOp(target->m_path.c_str(), VoFileStreamOp::close, priority, target->m_fileSize, target->m_fileBlocks,
              target->m_transformed, VoFileStreamOp::direct, 0, 0, 0, 0, nullptr, 0, VoFileStreamOp::closeWhenDone,
              VO_EOK, target, id);
    if (!op) return op;
    return enqueue(op, true);
}

VoFileStreamOpRef VoFileStream::read(const char* path, VoBuffer& buffer, VoFilePriority::Priority priority,
                                     std::uint64_t offset, std::uint32_t size, bool closeWhenDone, std::uint32_t) {
    const std::uint32_t id = nextId();
    std::uint64_t fileSize = 0, stored = 0;
    std::uint32_t fileBlocks = 0;
    bool transformed = false;
    const VOerrno info = m_device.getInfo(path, fileSize, stored, fileBlocks, transformed, kDeviceTag);
    const std::uint32_t blockSize = m_device.getBlockSize();
    const std::uint32_t bufferSize = clampToU32(buffer.data ? buffer.size : 0);
    const std::uint64_t available = offset < fileSize ? fileSize - offset : 0;
    std::uint64_t length = (size != 0 && available >= size) ? size : available;
    VOerrno expected = VO_EOK;
    if (length > bufferSize) {
        length = bufferSize;
        expected = VO_EFBIG;
    }
    const std::uint64_t skip = blockSize ? offset % blockSize : 0;
    const std::uint64_t blocks = blockSize ? (skip + length + blockSize - 1) / blockSize : 0;
    const std::uint64_t alignment = m_device.getBufferAlignment() ? m_device.getBufferAlignment() : 1;
    const bool direct = !transformed && skip == 0 && reinterpret_cast<std::uintptr_t>(buffer.data) % alignment == 0 &&
                        std::uint64_t(bufferSize) >= blocks * blockSize;
    VoFileStreamOpRef op =
        newOp(path, VoFileStreamOp::read, priority, fileSize, fileBlocks,
              transformed ? VoFileStreamOp::transformed : VoFileStreamOp::plain,
              direct ? VoFileStreamOp::direct : VoFileStreamOp::buffered, length, clampToU32(blocks), offset,
              clampToU32(blockSize ? offset / blockSize : 0), buffer.data, bufferSize,
              closeWhenDone ? VoFileStreamOp::closeWhenDone : VoFileStreamOp::keepOpen, expected,
              VoFileStreamOpRef(), id);
    if (!op) return op;
    if (info != VO_EOK) return fail(op, info);
    if (offset >= fileSize) return fail(op, VO_ERANGE);
    if (!buffer.data || buffer.size == 0) return fail(op, VO_EINVAL);
    if (transformed && skip != 0) return fail(op, VO_EFAULT);
    return enqueue(op, true);
}

VoFileStreamOpRef VoFileStream::readNext(const VoFileStreamOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                                         std::uint32_t size, bool closeWhenDone, bool absolute, std::uint32_t) {
    if (!previous) {
        VoFileStreamOpRef op = newOp("", VoFileStreamOp::read, VoFilePriority::Priority(2), 0, 0,
                                     VoFileStreamOp::plain, VoFileStreamOp::buffered, 0, 0, 0, 0, nullptr, 0,
                                     VoFileStreamOp::closeWhenDone, VO_EOK, VoFileStreamOpRef(), nextId());
        return op ? fail(op, VO_EINVAL) : op;
    }
    const VoFileStreamOp& before = *previous;
    const std::uint32_t blockSize = m_device.getBlockSize();
    const std::uint64_t fileSize = before.m_fileSize;
    // A position beyond what 64 bits hold is past any end.
    std::uint64_t position = offset;
    bool pastEnd = false;
    if (!absolute) {
        const std::uint64_t base = before.m_offset + before.m_length;
        pastEnd = base < before.m_offset || base + offset < base;
        position = base + offset;
    }
    const std::uint32_t bufferSize = clampToU32(buffer.data ? buffer.size : 0);
    const std::uint64_t available = !pastEnd && position < fileSize ? fileSize - position : 0;
    std::uint64_t length = (size != 0 && available >= size) ? size : available;
    VOerrno expected = (!pastEnd && position < fileSize) ? VO_EOK : VO_ERANGE;
    if (length > bufferSize) {
        length = bufferSize;
        expected = VO_EFBIG;
    }
    const bool transformed = before.m_transformed == VoFileStreamOp::transformed;
    const std::uint64_t skip = blockSize ? position % blockSize : 0;
    const std::uint64_t blocks = blockSize ? (skip + length + blockSize - 1) / blockSize : 0;
    const std::uint64_t alignment = m_device.getBufferAlignment() ? m_device.getBufferAlignment() : 1;
    const bool direct = !transformed && skip == 0 && reinterpret_cast<std::uintptr_t>(buffer.data) % alignment == 0 &&
                        std::uint64_t(bufferSize) >= blocks * blockSize;
    VoFilePriority::Priority priority;
    {
        VoCriticalSectionLock hold(m_queueLock);
        priority = before.m_priority;
    }
    VoFileStreamOpRef op =
        newOp(before.m_path.c_str(), VoFileStreamOp::read, priority, fileSize, before.m_fileBlocks,
              before.m_transformed, direct ? VoFileStreamOp::direct : VoFileStreamOp::buffered, length,
              clampToU32(blocks), position, clampToU32(blockSize ? position / blockSize : 0), buffer.data,
              bufferSize, closeWhenDone ? VoFileStreamOp::closeWhenDone : VoFileStreamOp::keepOpen, expected,
              previous, before.m_id);
    if (!op) return op;
    VOerrno refused = VO_EOK;
    {
        VoCriticalSectionLock hold(m_queueLock);
        const VOerrno earlier = before.isDone() ? before.m_result : VO_EINPROGRESS;
        if (before.m_operation != VoFileStreamOp::read && before.m_operation != VoFileStreamOp::openRead)
            refused = VO_EINVAL;
        else if (earlier != VO_EOK && earlier != VO_EFBIG && earlier != VO_ERANGE && earlier != VO_EINPROGRESS)
            refused = VO_EINVAL;
        else if (before.m_transferState == VoFileStreamOp::closeWhenDone)
            refused = VO_EPERM;
        else if (expected == VO_ERANGE)
            refused = VO_ERANGE;
        else if (!buffer.data || buffer.size == 0)
            refused = VO_EINVAL;
        else if (transformed && skip != 0)
            refused = VO_EFAULT;
    }
    if (refused != VO_EOK) return fail(op, refused);
    return enqueue(op, true);
}

VoFileStreamOpRef VoFileStream::write(const char* path, VoBuffer& buffer, std::uint32_t length,
                                      VoFilePriority::Priority priority, bool closeWhenDone, std::uint32_t) {
    const std::uint32_t id = nextId();
    const std::uint32_t bufferSize = clampToU32(buffer.data ? buffer.size : 0);
    VoFileStreamOpRef op = newOp(path, VoFileStreamOp::write, priority, 0, 0, VoFileStreamOp::plain,
                                 VoFileStreamOp::direct, length, 0, 0, 0, buffer.data, bufferSize,
                                 closeWhenDone ? VoFileStreamOp::closeWhenDone : VoFileStreamOp::keepOpen, VO_EOK,
                                 VoFileStreamOpRef(), id);
    if (!op) return op;
    const std::uint64_t alignment = m_device.getBufferAlignment() ? m_device.getBufferAlignment() : 1;
    if (reinterpret_cast<std::uintptr_t>(buffer.data) % alignment != 0) return fail(op, VO_EFAULT);
    if (bufferSize < length) return fail(op, VO_ENOBUFS);
    return enqueue(op, true);
}

VoFileStreamOpRef VoFileStream::writeNext(const VoFileStreamOpRef& previous, VoBuffer& buffer, std::uint32_t length,
                                          bool closeWhenDone, std::uint32_t) {
    if (!previous) {
        VoFileStreamOpRef op = newOp("", VoFileStreamOp::write, VoFilePriority::Priority(2), 0, 0,
                                     VoFileStreamOp::plain, VoFileStreamOp::direct, 0, 0, 0, 0, nullptr, 0,
                                     VoFileStreamOp::closeWhenDone, VO_EOK, VoFileStreamOpRef(), nextId());
        return op ? fail(op, VO_EINVAL) : op;
    }
    const VoFileStreamOp& before = *previous;
    const std::uint32_t bufferSize = clampToU32(buffer.data ? buffer.size : 0);
    VoFilePriority::Priority priority;
    {
        VoCriticalSectionLock hold(m_queueLock);
        priority = before.m_priority;
    }
    // Where this part lands: behind everything its chain writes before it.
    const std::uint64_t position = before.m_offset + before.m_length;
    VoFileStreamOpRef op = newOp(before.m_path.c_str(), VoFileStreamOp::write, priority, 0, 0, VoFileStreamOp::plain,
                                 VoFileStreamOp::direct, length, 0, position, 0, buffer.data, bufferSize,
                                 closeWhenDone ? VoFileStreamOp::closeWhenDone : VoFileStreamOp::keepOpen, VO_EOK,
                                 previous, before.m_id);
    if (!op) return op;
    const std::uint64_t alignment = m_device.getBufferAlignment() ? m_device.getBufferAlignment() : 1;
    const std::uint32_t granularity = m_device.getGranularity() ? m_device.getGranularity() : 1;
    VOerrno refused = VO_EOK;
    {
        VoCriticalSectionLock hold(m_queueLock);
        const VOerrno earlier = before.isDone() ? before.m_result : VO_EINPROGRESS;
        if (earlier != VO_EOK && earlier != VO_EINPROGRESS)
            refused = VO_EINVAL;
        else if (before.m_operation != VoFileStreamOp::write)
            refused = VO_EINVAL;
        else if (before.m_transferState == VoFileStreamOp::closeWhenDone)
            refused = VO_EPERM;
        else if (position % granularity != 0)
            refused = VO_EFAULT;
        else if (reinterpret_cast<std::uintptr_t>(buffer.data) % alignment != 0)
            refused = VO_EFAULT;
        else if (bufferSize < length)
            refused = VO_ENOBUFS;
    }
    if (refused != VO_EOK) return fail(op, refused);
    return enqueue(op, true);
}

// ---- Cancelling, priorities, sleeping ---------------------------------------------------

void VoFileStream::requeueForCancel(const VoFileStreamOpRef& op) {
    if (queueOf(2).pushBack(op) != VO_EOK) return;  // stays done as it was
    op->m_doneSignal.reset();
    op->m_result = VO_EINPROGRESS;
    op->m_cancelSignal.raise();
    m_requestSemaphore.post(1);
}

VOerrno VoFileStream::cancel(const VoFileStreamOpRef& op, std::uint32_t) {
    if (!op) return VO_EOK;
    VoCriticalSectionLock hold(m_queueLock);
    if (!op->isDone()) {
        op->m_cancelSignal.raise();
        return VO_EINPROGRESS;
    }
    if ((op->m_operation != VoFileStreamOp::read && op->m_operation != VoFileStreamOp::write) ||
        op->m_transferState == VoFileStreamOp::closeWhenDone)
        return VO_EOK;
    if (op->m_openSlot == VoFileStreamOp::kNotInOpenSet) return VO_EOK;
    VoFileStreamOpRef keep = op;
    requeueForCancel(keep);
    removeFromOpenSet(*keep);
    return VO_EINPROGRESS;
}

VOerrno VoFileStream::cancelAll(std::uint32_t) {
    VoCriticalSectionLock hold(m_queueLock);
    for (Queue& queue : m_queues)
        for (VoFileStreamOpRef& op : queue) op->m_cancelSignal.raise();
    for (std::uint32_t i = 0; i < m_openCount; ++i) {
        VoFileStreamOpRef& op = m_openSet[i];
        const bool transfer = op->m_operation == VoFileStreamOp::read || op->m_operation == VoFileStreamOp::write;
        if (transfer && op->m_transferState == VoFileStreamOp::keepOpen && op->isDone()) requeueForCancel(op);
    }
    while (m_openCount > 0) {
        VoFileStreamOpRef& last = m_openSet[--m_openCount];
        last->m_openSlot = VoFileStreamOp::kNotInOpenSet;
        last = nullptr;
    }
    return VO_EOK;
}

VOerrno VoFileStream::updatePriority(const VoFileStreamOpRef& op, VoFilePriority::Priority priority) {
    if (!op) return VO_EINVAL;
    VoCriticalSectionLock hold(m_queueLock);
    if (priority == op->m_priority) return VO_EOK;
    if (op->m_priority < 0 || op->m_priority > 2) return VO_EDOOFUS;
    Queue& from = queueOf(op->m_priority);
    for (std::uint64_t i = 0; i < from.size(); ++i) {
        if (!(from[i] == op)) continue;
        Queue& to = queueOf(priority);
        if (&to != &from && to.reserve(to.size() + 1) != VO_EOK) return VO_ENOMEM;
        VoFileStreamOpRef keep = op;
        from.remove(i);
        op->m_priority = priority;
        to.pushBack(keep);
        return VO_EOK;
    }
    return VO_EOK;  // running or done: nothing changes
}

VOerrno VoFileStream::sleep(const std::uint64_t* key) {
    const std::uint64_t who = key ? *key : VoThread::getCurrentThreadID();
    VoCriticalSectionLock hold(m_sleepLock);
    if (m_sleeperCount >= kMaxSleepers) return VO_EOVERFLOW;
    for (std::uint32_t i = 0; i < m_sleeperCount; ++i)
        if (m_sleepers[i] == who) return VO_EPERM;
    m_sleepSemaphore.post(1);
    m_sleepers[m_sleeperCount++] = who;
    return VO_EOK;
}

VOerrno VoFileStream::wake(const std::uint64_t* key) {
    const std::uint64_t who = key ? *key : VoThread::getCurrentThreadID();
    VoCriticalSectionLock hold(m_sleepLock);
    for (std::uint32_t i = 0; i < m_sleeperCount; ++i) {
        if (m_sleepers[i] != who) continue;
        m_wakeSemaphore.post(1);
        m_sleepers[i] = m_sleepers[--m_sleeperCount];
        return VO_EOK;
    }
    return VO_EPERM;
}

void VoFileStream::terminate() {
    if (m_terminated) return;
    m_terminated = true;
    if (m_started) getInitialisedSignal().wait(VO_INFINITE);
    stop();
    {
        VoCriticalSectionLock hold(m_queueLock);
        m_terminating.store(true, std::memory_order_release);
        m_requestSemaphore.post(1);
        m_wakeSemaphore.post(1);
    }
    m_device.terminate();
    if (m_started) getStoppedSignal().wait(VO_INFINITE);
}

// ---- The thread -------------------------------------------------------------------------

void VoFileStream::cleanup() {
    cancelAll(0);
    // Every queued record now carries its cancel signal: end them all, so
    // that no caller waits on a stream that has stopped.
    VoCriticalSectionLock hold(m_queueLock);
    for (Queue& queue : m_queues) removeCompletedOps(queue);
    m_transformStage.empty();
    m_previewStage.empty();
}

void VoFileStream::update() {
    m_idleSignal.raise();
    m_requestSemaphore.wait(VO_INFINITE);
    m_requestSemaphore.post(1);
    if (m_terminating.load(std::memory_order_acquire)) {
        m_idleSignal.reset();
        return;
    }
    while (m_sleepSemaphore.wait(0) == VO_EOK) {
        m_wakeSemaphore.wait(VO_INFINITE);
        if (m_terminating.load(std::memory_order_acquire)) {
            m_idleSignal.reset();
            return;
        }
    }
    m_idleSignal.reset();
    // A sleeper that came in after the check above may already have seen
    // the idle signal raised: park before touching the device.
    if (m_sleepSemaphore.wait(0) == VO_EOK) {
        m_sleepSemaphore.post(1);
        return;
    }
    const bool stagesBusy = m_transformStage.op || m_previewStage.op;
    bool chosen;
    std::uint64_t queued = 0;
    {
        VoCriticalSectionLock hold(m_queueLock);
        for (Queue& queue : m_queues) queued += queue.size();
        for (Queue& queue : m_queues) removeCompletedOps(queue);
        for (Queue& queue : m_queues) queued -= queue.size();
        chosen = findBestNextOp();
    }
    if (chosen) startOp();
    startTransformData();
    previewData();
    endTransformData();
    if (chosen) endOp();
    // Nothing in the served queue can run yet: do not spin at full speed.
    if (!chosen && !stagesBusy && queued == 0) Tovrash::Sleep(1);
}

VOerrno VoFileStream::previewResult(VoFileStreamOp& op, VOerrno result) {
    if (m_resultPreviewDelegate.isEmpty()) return result;
    VoFileStreamOperation::Type type;
    switch (op.m_operation) {
        case VoFileStreamOp::read:
            type = op.m_previous ? VoFileStreamOperation::readNext : VoFileStreamOperation::read;
            break;
        case VoFileStreamOp::write:
            type = op.m_previous ? VoFileStreamOperation::writeNext : VoFileStreamOperation::write;
            break;
        case VoFileStreamOp::remove: type = VoFileStreamOperation::rm; break;
        case VoFileStreamOp::openRead:
        case VoFileStreamOp::openWrite: type = VoFileStreamOperation::open; break;
        case VoFileStreamOp::close: type = VoFileStreamOperation::close; break;
        default: type = VoFileStreamOperation::read; break;
    }
    m_resultPreviewDelegate(op.m_id, op.m_path.c_str(), type, result);
    return result;
}

void VoFileStream::closeHandle(VoFileStreamOp& op) {
    if (op.m_handle == VoFileStreamOp::kNoHandle) return;
    const VOerrno closed = m_device.close(op.m_handle, op.m_deviceTag);
    op.m_handle = VoFileStreamOp::kNoHandle;
    if (closed != VO_EOK && (op.m_result == VO_EOK || op.m_result == VO_ERANGE)) op.m_result = closed;
}

void VoFileStream::removeCompletedOps(Queue& queue) {
    std::uint64_t i = 0;
    while (i < queue.size()) {
        VoFileStreamOpRef op = queue[i];
        if (op->m_cancelSignal.wait(0) == VO_EOK) {
            op->m_result = VO_ECANCELED;
        } else if (op->m_result == VO_EINPROGRESS) {
            ++i;
            continue;
        }
        if (op->m_result == op->m_expectedResult) {
            if (op->m_transferState == VoFileStreamOp::closeWhenDone) {
                closeHandle(*op);
                removeFromOpenSet(*op);
            }
        } else {
            if (m_transformStage.op == op) m_transformStage.empty();
            if (m_previewStage.op == op) m_previewStage.empty();
            // The file is this record's to close, even when it never got
            // to take the handle from the record it continues.
            for (VoFileStreamOp* before = op->m_previous.get(); before; before = before->m_previous.get()) {
                if (before->m_result == VO_EINPROGRESS) before->m_result = VO_ECANCELED;
                if (op->m_handle == VoFileStreamOp::kNoHandle) op->m_handle = before->m_handle;
                else if (before->m_handle != VoFileStreamOp::kNoHandle && before->m_handle != op->m_handle)
                    m_device.close(before->m_handle, before->m_deviceTag);
                before->m_handle = VoFileStreamOp::kNoHandle;
            }
            closeHandle(*op);
            removeFromOpenSet(*op);
        }
        queue[i] = queue.back();
        queue.popBack();
        previewResult(*op, op->m_result);
        dropFinishedPrevious(*op);
        op->m_doneSignal.raise();
        m_requestSemaphore.wait(VO_INFINITE);
    }
}

bool VoFileStream::findBestNextOp() {
    Queue* served = nullptr;
    for (Queue& queue : m_queues)
        if (!queue.empty()) {
            served = &queue;
            break;
        }
    if (!served) return false;

    const std::uint32_t blockSize = m_device.getBlockSize();
    VoFileStreamOp* best = nullptr;
    VoFileStreamBufferedData::State bestState = VoFileStreamBufferedData::notBuffered;
    std::uint64_t bestDistance = kFarAway;
    bool bestForward = true;
    std::uint32_t bestBuffer = m_currentBuffer;
    StageRecord bestRecord;

    VoFileStreamOp* blocked = nullptr;
    // Judges one candidate against the best so far; true ends the scan.
    auto consider = [&](VoFileStreamOp* op) -> bool {
        bool stop = false;
        switch (op->m_operation) {
            case VoFileStreamOp::read: {
                if (op->m_blocksDone >= op->m_blockCount) break;
                const std::uint32_t remainingBlocks = op->m_blockCount - op->m_blocksDone;
                const std::uint32_t n = remainingBlocks < m_blocksPerRequest ? remainingBlocks : m_blocksPerRequest;
                const std::uint32_t first = op->m_firstBlock + op->m_blocksDone;
                for (std::uint32_t k = 0; k < 2; ++k) {
                    const std::uint32_t b = k == 0 ? m_currentBuffer : 1 - m_currentBuffer;
                    VoFileStreamBufferedData::State s = VoFileStreamBufferedData::notBuffered;
                    std::uint64_t d = kFarAway;
                    bool f = true;
                    bool a = false;
                    const VOerrno advice =
                        m_device.getReadInfo(op->m_path.c_str(), first, n, m_buffers[b].tag, s, d, f, a, kDeviceTag);
                    if (advice != VO_EOK) {
                        op->m_result = advice;
                        break;
                    }
                    const bool bestIsRead = best && best->m_operation == VoFileStreamOp::read;
                    bool take;
                    if (s == VoFileStreamBufferedData::allBuffered) {
                        take = bestState != VoFileStreamBufferedData::allBuffered || d <= bestDistance;
                    } else if (bestState == VoFileStreamBufferedData::allBuffered) {
                        take = false;
                    } else if (s == VoFileStreamBufferedData::notBuffered && bestIsRead &&
                               bestState != VoFileStreamBufferedData::notBuffered) {
                        take = false;
                    } else if (d <= bestDistance) {
                        take = (bestIsRead && d == bestDistance && s == bestState) ? (bestForward && !f) : true;
                    } else {
                        take = false;
                    }
                    if (!take) continue;
                    const std::uint32_t chosenBuffer =
                        (s == VoFileStreamBufferedData::allBuffered || !m_transformStage.op) ? b : m_currentBuffer;
                    best = op;
                    bestState = s;
                    bestDistance = d;
                    bestForward = f;
                    bestBuffer = chosenBuffer;
                    bestRecord = StageRecord();
                    bestRecord.firstBlock = first;
                    bestRecord.count = n;
                    bestRecord.lastChunk = op->m_blocksDone + n >= op->m_blockCount;
                    bestRecord.bufferedTag = s == VoFileStreamBufferedData::notBuffered ? nullptr : &m_buffers[b].tag;
                    const std::uint64_t done = std::uint64_t(op->m_blocksDone) * blockSize;
                    if (op->m_transferType == VoFileStreamOp::direct && a) {
                        bestRecord.destination = op->m_buffer + done;
                        bestRecord.capacity = clampToU32(op->m_bufferSize > done ? op->m_bufferSize - done : 0);
                    } else {
                        bestRecord.destination = m_buffers[chosenBuffer].data;
                        bestRecord.capacity = m_bufferSize;
                        bestRecord.bufferSlot = &m_buffers[chosenBuffer];
                    }
                }
                break;
            }
            case VoFileStreamOp::write: {
                // A write of nothing is chosen once, to open (create) its file.
                if (op->m_bytesDone >= op->m_length && op->m_length != 0) break;
                best = op;
                bestBuffer = m_currentBuffer;
                bestRecord = StageRecord();
                const std::uint64_t left = op->m_length - op->m_bytesDone;
                bestRecord.source = op->m_buffer ? op->m_buffer + op->m_bytesDone : nullptr;
                bestRecord.count = clampToU32(left < m_maxRequestBytes ? left : m_maxRequestBytes);
                bestRecord.capacity = clampToU32(op->m_bufferSize - op->m_bytesDone);
                bestRecord.lastChunk = op->m_length <= op->m_bytesDone + m_maxRequestBytes;
                stop = true;
                break;
            }
            case VoFileStreamOp::remove:
                best = op;
                bestBuffer = m_currentBuffer;
                bestRecord = StageRecord();
                bestRecord.lastChunk = true;
                stop = true;
                break;
            case VoFileStreamOp::openRead:
            case VoFileStreamOp::openWrite:
                if (!best) {
                    best = op;
                    bestRecord = StageRecord();
                }
                break;
            case VoFileStreamOp::close:
                if (!best || best->m_operation == VoFileStreamOp::openRead ||
                    best->m_operation == VoFileStreamOp::openWrite) {
                    best = op;
                    bestRecord = StageRecord();
                }
                break;
            default: op->m_result = VO_EDOOFUS; break;
        }
        return stop;
    };

    for (VoFileStreamOpRef& entry : *served) {
        VoFileStreamOp* op = entry.get();
        if (op->m_result != VO_EINPROGRESS) continue;  // ends in the next pass
        if (op->m_previous && !op->m_previous->isDone()) {
            if (!blocked) blocked = op;
            continue;
        }
        if (consider(op)) break;
    }
    if (!best && blocked) {
        // Nothing here can run before an operation it continues, waiting in
        // a lower queue: that one is served first, or the queues would stall.
        VoFileStreamOp* first = blocked->m_previous.get();
        while (first->m_previous && !first->m_previous->isDone()) first = first->m_previous.get();
        if (first->m_result == VO_EINPROGRESS) consider(first);
    }
    if (!best) return false;
    if (bestBuffer <= 1) m_currentBuffer = bestBuffer;
    m_ioStage.op = best;
    m_ioStage.record = bestRecord;
    return true;
}

bool VoFileStream::obtainHandle(VoFileStreamOp& op) {
    if (op.m_handle != VoFileStreamOp::kNoHandle) return true;
    if (op.m_previous) {
        // The handle passes to the continuation: only one record holds it.
        VoFileStreamOp& before = *op.m_previous;
        if (before.m_handle == VoFileStreamOp::kNoHandle) {
            op.m_result = VO_EINVAL;  // the file it continues is no longer open
            return false;
        }
        op.m_handle = before.m_handle;
        before.m_handle = VoFileStreamOp::kNoHandle;
        return true;
    }
    const bool forWrite = op.m_operation == VoFileStreamOp::write || op.m_operation == VoFileStreamOp::openWrite;
    const VOerrno opened = m_device.open(op.m_path.c_str(), forWrite ? VoFileStreamOpen::forWrite : VoFileStreamOpen::forRead,
                                         op.m_handle, op.m_deviceTag);
    if (opened != VO_EOK) {
        op.m_handle = VoFileStreamOp::kNoHandle;
        op.m_result = opened;
        return false;
    }
    return true;
}

void VoFileStream::startOp() {
    VoFileStreamOp& op = *m_ioStage.op;
    StageRecord& record = m_ioStage.record;
    if (op.m_result != VO_EINPROGRESS) return;
    VOerrno started = VO_EOK;
    switch (op.m_operation) {
        case VoFileStreamOp::read: {
            if (!obtainHandle(op)) return;
            const bool intoCurrent = record.destination == m_buffers[m_currentBuffer].data;
            std::uint32_t tag = record.bufferedTag ? *record.bufferedTag : 0xFFFFFFFFu;
            started = m_device.read(op.m_handle, record.destination, record.capacity,
                                    intoCurrent ? VoFileStreamBuffer::Type(m_currentBuffer)
                                                : VoFileStreamBuffer::callerMemory,
                                    record.firstBlock, record.count, tag, record.dataOffset, record.dataSize,
                                    op.m_cancelSignal, op.m_deviceTag);
            if (record.bufferSlot) record.bufferSlot->tag = tag;
            break;
        }
        case VoFileStreamOp::write:
            if (!obtainHandle(op)) return;
            if (record.count != 0) started = m_device.write(op.m_handle, record.source, record.count, op.m_deviceTag);
            break;
        case VoFileStreamOp::remove: started = m_device.rm(op.m_path.c_str(), op.m_deviceTag); break;
        case VoFileStreamOp::openRead:
        case VoFileStreamOp::openWrite:
            if (!obtainHandle(op)) op.m_result = VO_EIO;
            return;
        case VoFileStreamOp::close: {
            VoFileStreamOp& owner = op.m_previous ? *op.m_previous : op;
            if (owner.m_handle != VoFileStreamOp::kNoHandle) {
                op.m_result = m_device.close(owner.m_handle, owner.m_deviceTag);
                owner.m_handle = VoFileStreamOp::kNoHandle;
            }
            VoCriticalSectionLock hold(m_queueLock);
            removeFromOpenSet(op);
            return;
        }
        default: started = VO_EDOOFUS; break;
    }
    if (started != VO_EOK && started != VO_EINPROGRESS) op.m_result = started;
}

void VoFileStream::startTransformData() {
    if (!m_transformStage.op) return;
    VoFileStreamOp& op = *m_transformStage.op;
    if (op.m_transformed != VoFileStreamOp::transformed) return;
    const StageRecord& record = m_transformStage.record;
    const VOerrno started = m_device.startTransform(op.m_handle, record.destination, record.capacity,
                                                    record.source + record.dataOffset, record.firstBlock,
                                                    record.count, op.m_deviceTag);
    if (started != VO_EOK) {
        op.m_result = started;
        m_transformStage.empty();
    }
}

void VoFileStream::previewData() {
    if (!m_previewStage.op) return;
    VoFileStreamOp& op = *m_previewStage.op;
    const StageRecord& record = m_previewStage.record;
    VOerrno verdict = VO_EOK;
    if (!m_dataPreviewDelegate.isEmpty()) {
        verdict = m_dataPreviewDelegate(op.m_id, op.m_path.c_str(), record.destination, record.previewSize,
                                        static_cast<std::uint32_t>(std::uint64_t(record.firstBlock) *
                                                                   m_device.getBlockSize()));
        if (verdict != VO_EOK) op.m_result = verdict;
    }
    if (verdict == VO_EOK && record.lastChunk && op.m_result == VO_EINPROGRESS) op.m_result = op.m_expectedResult;
    m_previewStage.empty();
}

void VoFileStream::endTransformData() {
    if (!m_transformStage.op) return;
    VoFileStreamOp& op = *m_transformStage.op;
    if (op.m_transformed == VoFileStreamOp::transformed) {
        std::uint32_t produced = 0;
        const VOerrno ended = m_device.endTransform(op.m_handle, produced, op.m_deviceTag);
        if (ended != VO_EOK) {
            op.m_result = ended;
        } else if (!m_dataPreviewDelegate.isEmpty()) {
            m_previewStage.op = m_transformStage.op;
            m_previewStage.record = m_transformStage.record;
            m_previewStage.record.previewSize = produced;
        } else if (m_transformStage.record.lastChunk && op.m_result == VO_EINPROGRESS) {
            op.m_result = op.m_expectedResult;
        }
    } else {
        m_previewStage.op = m_transformStage.op;
        m_previewStage.record = m_transformStage.record;
    }
    m_transformStage.empty();
}

void VoFileStream::endOp() {
    VoFileStreamOp& op = *m_ioStage.op;
    StageRecord& record = m_ioStage.record;
    if (op.m_result == VO_EINPROGRESS) {
        const VOerrno waited = m_device.wait(VO_INFINITE);
        if (waited != VO_EOK) {
            op.m_result = waited;
        } else {
            switch (op.m_operation) {
                case VoFileStreamOp::remove:
                case VoFileStreamOp::openRead:
                case VoFileStreamOp::openWrite:
                case VoFileStreamOp::close: op.m_result = op.m_expectedResult; break;
                case VoFileStreamOp::write:
                    op.m_bytesDone += record.count;
                    if (record.lastChunk) op.m_result = op.m_expectedResult;
                    break;
                case VoFileStreamOp::read: {
                    const std::uint32_t blockSize = m_device.getBlockSize();
                    const std::uint64_t skipAll = blockSize ? op.m_offset % blockSize : 0;
                    const std::uint64_t skip = op.m_blocksDone == 0 ? skipAll : 0;
                    if (op.m_transformed == VoFileStreamOp::transformed) {
                        m_currentBuffer = 1 - m_currentBuffer;
                        m_transformStage.op = m_ioStage.op;
                        m_transformStage.record = record;
                        m_transformStage.record.source = record.destination;
                        m_transformStage.record.destination = op.m_buffer + op.m_bytesDone;
                        m_transformStage.record.capacity = clampToU32(op.m_bufferSize - op.m_bytesDone);
                    } else {
                        // What this chunk must deliver: the rest of the
                        // requested length, at most what its blocks hold.
                        const std::uint64_t chunkBytes = std::uint64_t(record.count) * blockSize - skip;
                        const std::uint64_t left = op.m_length - op.m_bytesDone;
                        const std::uint64_t needed = chunkBytes < left ? chunkBytes : left;
                        const std::uint64_t delivered = record.dataSize > skip ? record.dataSize - skip : 0;
                        if (delivered < needed) {
                            op.m_result = VO_EIO;  // the file is shorter than it was
                        } else if (record.bufferSlot) {
                            std::uint8_t* target = op.m_buffer + op.m_bytesDone;
                            std::memcpy(target, record.destination + record.dataOffset + skip, needed);
                            record.destination = target;
                            record.dataOffset = 0;
                            record.previewSize = static_cast<std::uint32_t>(needed);
                        } else {
                            record.destination += record.dataOffset;
                            record.dataOffset = 0;
                            record.previewSize = static_cast<std::uint32_t>(needed);
                        }
                        if (op.m_result == VO_EINPROGRESS) {
                            if (!m_dataPreviewDelegate.isEmpty()) {
                                m_transformStage.op = m_ioStage.op;
                                m_transformStage.record = record;
                            } else if (record.lastChunk) {
                                op.m_result = op.m_expectedResult;
                            }
                        }
                    }
                    op.m_blocksDone += record.count;
                    const std::uint64_t through = std::uint64_t(op.m_blocksDone) * blockSize - skipAll;
                    op.m_bytesDone = through < op.m_length ? through : op.m_length;
                    break;
                }
                default: op.m_result = VO_EDOOFUS; break;
            }
        }
    }
    m_ioStage.empty();
}

}  // namespace vorn
