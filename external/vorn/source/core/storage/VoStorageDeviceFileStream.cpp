#include "core/storage/VoStorageDeviceFileStream.h"

#include <cstring>
#include <new>

#include "core/parallel/VoThread.h"
#include "core/storage/VoFileCacheManager.h"
#include "core/storage/VoFileStream.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"

namespace vorn {

const char* const VoStorageDeviceParamsFileStream::m_deviceName = "FileStream";

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint64_t kLargest32 = 0xFFFFFFFFu;
constexpr std::size_t kDataSlotSize =
    (sizeof(VoStorageDeviceFileStream::FileStreamDeviceData) + 15) / 16 * 16;

// Holds the table for a change: the device thread is told to let go of it.
class TableHold {
public:
    TableHold(VoSemaphore& gate, VoSignal& interrupt, VoCriticalSection& lock)
        : m_gate(gate), m_interrupt(interrupt), m_lock(lock) {
        m_gate.wait(VO_INFINITE);
        m_interrupt.raise();
        m_lock.enter();
    }
    ~TableHold() {
        m_lock.leave();
        m_interrupt.reset();
        m_gate.post(1);
    }
    TableHold(const TableHold&) = delete;
    TableHold& operator=(const TableHold&) = delete;

private:
    VoSemaphore& m_gate;
    VoSignal& m_interrupt;
    VoCriticalSection& m_lock;
};

}  // namespace

VoStorageDeviceFileStream::VoStorageDeviceFileStream(const VoStorageDeviceParamsFileStream& params, VOerrno& err)
    : VoTask("VoStorageDeviceFileStream", nullptr),
      m_fileStream(params.fileStream),
      m_pool(*params.pool),
      m_manager(params.storageManager),
      m_rootPath(params.rootPath ? params.rootPath : ""),
      m_cachePath(params.cachePath ? params.cachePath : ""),
      m_pairs(*params.pool),
      m_dataPool(VoFileStreamSlotPool::create(*params.pool, kDeviceDataSlots, kDataSlotSize)),
      m_caching(params.cachePath && *params.cachePath),
      m_thread(params.thread) {
    m_pairs.capacitySet(0, kVoContainerUnlimited);
    if (!m_fileStream || !m_dataPool || !m_thread) {
        err = voErrnoSilent(!m_fileStream || !m_thread ? VO_EINVAL : VO_ENOMEM);
        return;
    }
    if (m_thread->start(&VoTask::threadFunction, static_cast<VoThreePhaseProcess*>(this)) != VO_EOK) {
        err = voErrnoSilent(VO_EPERM);
        return;
    }
    m_started = true;
    if (m_pairs.capacity() < kDeviceDataSlots) {
        if (VOerrno reserved = m_pairs.reserve(kDeviceDataSlots)) err = reserved;
    }
}

VoStorageDeviceFileStream::~VoStorageDeviceFileStream() {
    if (m_started) {
        getInitialisedSignal().wait(VO_INFINITE);
        stop();
        {
            TableHold hold(m_gate, m_interrupt, m_tableLock);
            m_closing = true;
            m_pending.post(1);
        }
        getStoppedSignal().wait(VO_INFINITE);
    }
    // Operations still relayed end now: their stream operations are
    // cancelled and waited for, so nothing lands in a caller's memory later.
    while (!m_pairs.empty()) {
        OpInfo pair = m_pairs.back();
        m_pairs.popBack();
        if (m_fileStream) m_fileStream->cancel(pair.streamOp, kAllOnes);
        pair.streamOp->wait(VO_INFINITE);
        pair.op->complete(VO_ECANCELED, 0);
    }
    m_pairs.capacitySet(0, kVoContainerUnlimited);
    // Operations held elsewhere still carry device data: the pool goes with the last of it.
    if (m_dataPool) m_dataPool->retire();
}

void VoStorageDeviceFileStream::fullPath(const char* path, Path& out) const {
    out = m_rootPath;
    out.append(path ? path : "");
}

VOerrno VoStorageDeviceFileStream::end(VoStorageOpRef& op, VOerrno code, std::uint64_t bytes) {
    if (op) op->complete(code, bytes);
    return code;
}

void* VoStorageDeviceFileStream::takeDataSlot(VoStorageOpRef& op) {
    if (op && op->m_deviceData) {
        VoStorageOp::DeviceData* old = op->m_deviceData;
        VoIAllocPool* oldPool = op->m_deviceDataPool;
        op->m_deviceData = nullptr;
        op->m_deviceDataPool = nullptr;
        old->~DeviceData();
        if (oldPool) oldPool->deallocate(old);
    }
    return m_dataPool->allocate(sizeof(FileStreamDeviceData), 16);
}

void VoStorageDeviceFileStream::releaseDataSlot(void* slot) {
    if (slot) m_dataPool->deallocate(slot);
}

VoStorageDeviceFileStream::FileStreamDeviceData* VoStorageDeviceFileStream::dataOf(const VoStorageOpRef& op) const {
    if (!op || !op->m_deviceData || op->m_deviceDataPool != m_dataPool) return nullptr;
    return static_cast<FileStreamDeviceData*>(op->m_deviceData);
}

bool VoStorageDeviceFileStream::addOpInfo(VoStorageOpRef& op, const VoFileStreamOpRef& streamOp) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    if (m_pairs.pushBack(OpInfo{op, streamOp}) != VO_EOK) return false;
    m_pending.post(1);
    return true;
}

VOerrno VoStorageDeviceFileStream::relay(VoStorageOpRef& op, void* slot, const VoFileStreamOpRef& streamOp,
                                         const char* path) {
    if (!streamOp) {
        releaseDataSlot(slot);
        return end(op, VO_ENOMEM);
    }
    op->m_deviceData = new (slot) FileStreamDeviceData(streamOp, path);
    op->m_deviceDataPool = m_dataPool;
    if (!streamOp->isDone()) {
        if (addOpInfo(op, streamOp)) return VO_EINPROGRESS;
        // No room to follow it: give it up and end now, the count of
        // pending pairs unchanged.
        m_fileStream->cancel(streamOp, kAllOnes);
        streamOp->wait(VO_INFINITE);
        return end(op, voErrnoSilent(VO_ENOMEM));
    }
    finishRelayed(op, streamOp);
    return op->m_result;
}

std::uint64_t VoStorageDeviceFileStream::getPendingCount() {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    return m_pairs.size();
}

// ---- Operations ---------------------------------------------------------------------------

VOerrno VoStorageDeviceFileStream::cancel(VoStorageOpRef& op, std::uint32_t) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    FileStreamDeviceData* data = dataOf(op);
    if (!data) return voErrnoSilent(VO_EINVAL);
    const VOerrno code = m_fileStream->cancel(data->m_streamOp, kAllOnes);
    if (code == VO_EINPROGRESS) {
        op->m_signal.reset();
        op->m_result = VO_EINPROGRESS;
        bool listed = false;
        for (const OpInfo& pair : m_pairs) listed = listed || pair.op == op;
        if (!listed && m_pairs.pushBack(OpInfo{op, data->m_streamOp}) == VO_EOK) m_pending.post(1);
    }
    return code;
}

VOerrno VoStorageDeviceFileStream::cancelAll(std::uint32_t) { return m_fileStream->cancelAll(kAllOnes); }

VOerrno VoStorageDeviceFileStream::updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    FileStreamDeviceData* data = dataOf(op);
    if (!data) return voErrnoSilent(VO_EINVAL);
    return m_fileStream->updatePriority(data->m_streamOp, priority);
}

VOerrno VoStorageDeviceFileStream::dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op,
                                       std::uint32_t) {
    Path full;
    fullPath(path, full);
    VOerrno code = m_fileStream->dir(full.c_str(), directory, kAllOnes);
    if (code == VO_ENOENT && !directory.isEmpty()) code = VO_EOK;
    return end(op, code);
}

VOerrno VoStorageDeviceFileStream::mkdir(const char*, VoStorageOpRef& op, std::uint32_t) { return end(op, VO_ENOSYS); }

VOerrno VoStorageDeviceFileStream::freeSpace(const char*, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t) {
    bytes = 0;
    return end(op, VO_ENOSYS);
}

VOerrno VoStorageDeviceFileStream::resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) {
    return end(op, VO_ENOSYS);
}

VOerrno VoStorageDeviceFileStream::setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) {
    return end(op, VO_ENOSYS);
}

VOerrno VoStorageDeviceFileStream::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    fullPath(path, full);
    return end(op, m_fileStream->exists(full.c_str(), kAllOnes));
}

bool VoStorageDeviceFileStream::readFromCache(const char* path, VoBuffer* buffer, VoIAllocPool* pool,
                                              std::uint64_t alignment, std::uint64_t offset, std::uint64_t length,
                                              VoFilePriority::Priority priority, bool flag, std::uint64_t extra,
                                              VoStorageOpRef& op) {
    if (!m_caching || !m_manager) return false;
    Path full;
    fullPath(path, full);
    std::uint32_t flags = 0;
    if (m_fileStream->getFileFlags(full.c_str(), flags, kAllOnes) != VO_EOK || !(flags & 2)) return false;
    Path cached = m_cachePath;
    cached.append(path);
    // Failures of the cache are no one else's business.
    VoErrnoCatch catcher;
    VoStorageOpRef answer;
    if (pool) {
        VoBuffer tried;
        answer = m_manager->allocRead(cached.c_str(), *pool, tried, offset, length, priority, extra, alignment,
                                      kAllOnes);
        if (answer) answer->wait(VO_INFINITE);
        if (!answer || answer->m_result != VO_EOK) {
            if (tried.data) pool->deallocate(tried.data);
            return false;
        }
        *buffer = tried;
    } else {
        answer = m_manager->read(cached.c_str(), *buffer, offset, length, priority, flag, kAllOnes);
        if (answer) answer->wait(VO_INFINITE);
        if (!answer || answer->m_result != VO_EOK) return false;
    }
    end(op, VO_EOK, answer->m_byteCount);
    return true;
}

VOerrno VoStorageDeviceFileStream::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                        VoFilePriority::Priority priority, bool flag, VoStorageOpRef& op,
                                        std::uint32_t) {
    if (readFromCache(path, &buffer, nullptr, 0, offset, length, priority, flag, 0, op)) return VO_EOK;
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    Path full;
    fullPath(path, full);
    // The stream takes 32-bit lengths; more than that is more than any buffer it fills.
    const std::uint32_t size = static_cast<std::uint32_t>(length > kLargest32 ? kLargest32 : length);
    return relay(op, slot, m_fileStream->read(full.c_str(), buffer, priority, offset, size, flag, kAllOnes), path);
}

VOerrno VoStorageDeviceFileStream::readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t offset,
                                            std::uint64_t length, bool flag, bool absolute, VoStorageOpRef& op,
                                            std::uint32_t) {
    FileStreamDeviceData* before = dataOf(previous);
    if (!before) return end(op, voErrnoSilent(VO_EINVAL));
    const Path path(before->m_path);
    const VoFileStreamOpRef streamBefore = before->m_streamOp;
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    const std::uint32_t size = static_cast<std::uint32_t>(length > kLargest32 ? kLargest32 : length);
    return relay(op, slot, m_fileStream->readNext(streamBefore, buffer, offset, size, flag, absolute, kAllOnes),
                 path.c_str());
}

VOerrno VoStorageDeviceFileStream::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment,
                                             std::uint32_t granularity, VoBuffer& buffer, std::uint64_t offset,
                                             std::uint64_t length, VoFilePriority::Priority priority,
                                             std::uint64_t extra, VoStorageOpRef& op, std::uint32_t) {
    if (readFromCache(path, &buffer, &pool, alignment, offset, length, priority, true, extra, op)) return VO_EOK;
    Path full;
    fullPath(path, full);
    std::uint64_t size = 0, stored = 0;
    const VOerrno sized = m_fileStream->getSize(full.c_str(), size, stored, kAllOnes);
    if (sized == VO_ENOENT) return end(op, VO_ENOENT);
    if (sized != VO_EOK) return end(op, voErrnoSilent(sized));
    VoIFileStreamDevice& device = m_fileStream->getDevice();
    // Sizes in 64 bits; a start past the end, or sums that do not fit, are refused.
    if (offset > size || (offset == size && size != 0)) return end(op, voErrnoSilent(VO_ERANGE));
    const std::uint64_t remaining = size - offset;
    const std::uint64_t data = (length != 0 && length < remaining) ? length : remaining;
    if (data > kLargest32) return end(op, voErrnoSilent(VO_EFBIG));  // more than one stream read moves
    std::uint64_t unit = (length != 0 && length < remaining) ? device.getBlockSize() : device.getGranularity();
    if (granularity > unit) unit = granularity;
    if (unit == 0) unit = 1;
    const std::uint64_t wanted = data + extra;
    if (wanted < data || wanted > ~std::uint64_t(0) - (unit - 1)) return end(op, voErrnoSilent(VO_EOVERFLOW));
    const std::uint64_t allocation = (wanted + unit - 1) / unit * unit;
    std::uint64_t align = device.getBufferAlignment();
    if (alignment > align) align = alignment;
    if (allocation > ~std::size_t(0)) return end(op, voErrnoSilent(VO_ENOMEM));
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    void* memory = pool.allocate(static_cast<std::size_t>(allocation), static_cast<std::size_t>(align));
    if (!memory) {
        releaseDataSlot(slot);
        return end(op, voErrnoSilent(VO_ENOMEM));
    }
    buffer.data = static_cast<std::uint8_t*>(memory);
    buffer.size = allocation;
    if (data == 0) {
        // An empty file: its extra bytes and nothing to read.
        releaseDataSlot(slot);
        return end(op, VO_EOK, 0);
    }
    const std::uint32_t requested = static_cast<std::uint32_t>(length > kLargest32 ? kLargest32 : length);
    VoFileStreamOpRef streamOp = m_fileStream->read(full.c_str(), buffer, priority, offset, requested, true, kAllOnes);
    if (!streamOp || (streamOp->isDone() && streamOp->m_result != VO_EOK && streamOp->m_result != VO_EFBIG)) {
        pool.deallocate(memory);
        buffer = VoBuffer();
        releaseDataSlot(slot);
        return end(op, streamOp ? streamOp->m_result : voErrnoSilent(VO_ENOMEM));
    }
    return relay(op, slot, streamOp, path);
}

VOerrno VoStorageDeviceFileStream::write(const char* path, VoBuffer& buffer, std::uint64_t length,
                                         VoFilePriority::Priority priority, bool flag, VoStorageOpRef& op,
                                         std::uint32_t) {
    if (length > kLargest32) return end(op, voErrnoSilent(VO_EFBIG));
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    Path full;
    fullPath(path, full);
    return relay(op, slot,
                 m_fileStream->write(full.c_str(), buffer, static_cast<std::uint32_t>(length), priority, flag,
                                     kAllOnes),
                 path);
}

VOerrno VoStorageDeviceFileStream::writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length,
                                             bool flag, VoStorageOpRef& op, std::uint32_t) {
    FileStreamDeviceData* before = dataOf(previous);
    if (!before) return end(op, voErrnoSilent(VO_EINVAL));
    if (length > kLargest32) return end(op, voErrnoSilent(VO_EFBIG));
    const Path path(before->m_path);
    const VoFileStreamOpRef streamBefore = before->m_streamOp;
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    return relay(op, slot,
                 m_fileStream->writeNext(streamBefore, buffer, static_cast<std::uint32_t>(length), flag, kAllOnes),
                 path.c_str());
}

VOerrno VoStorageDeviceFileStream::rm(const char* path, VoStorageOpRef& op, std::uint32_t) {
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    Path full;
    fullPath(path, full);
    return relay(op, slot, m_fileStream->rm(full.c_str(), VoFilePriority::Priority(2), kAllOnes), path);
}

VOerrno VoStorageDeviceFileStream::open(const char* path, bool flag, VoFilePriority::Priority priority,
                                        VoStorageOpRef& op, std::uint32_t) {
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    Path full;
    fullPath(path, full);
    return relay(op, slot, m_fileStream->open(full.c_str(), flag, priority, kAllOnes), path);
}

VOerrno VoStorageDeviceFileStream::close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t) {
    if (target && target->hasEnded() && target->m_result == VO_ENOENT) return end(op, VO_ENOENT);
    FileStreamDeviceData* before = dataOf(target);
    if (!before) return end(op, voErrnoSilent(VO_EINVAL));
    const Path path(before->m_path);
    const VoFileStreamOpRef streamBefore = before->m_streamOp;
    void* slot = takeDataSlot(op);
    if (!slot) return end(op, VO_ENOMEM);
    return relay(op, slot, m_fileStream->close(streamBefore, kAllOnes), path.c_str());
}

VOerrno VoStorageDeviceFileStream::cache(VoFileCachePriority priority, const char* path, bool flag) {
    Path full;
    fullPath(path, full);
    m_fileStream->cache(priority, full.c_str(), flag, kAllOnes);
    if (VoFileCacheManager* manager = VoFileCacheManager::getSingleton())  // made on first use
        manager->preloadFiles(priority, full.c_str(), flag);
    return VO_EOK;
}

VOerrno VoStorageDeviceFileStream::cache(VoFileCachePriority priority, const char* const* paths, std::int32_t count,
                                         bool flag) {
    for (std::int32_t i = 0; paths && i < count; ++i) cache(priority, paths[i], flag);
    return VO_EOK;
}

VOerrno VoStorageDeviceFileStream::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                               std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    fullPath(path, full);
    const VOerrno code = m_fileStream->getSize(full.c_str(), size1, size2, kAllOnes);
    if (code != VO_EOK) {
        size1 = size2 = size3 = 0;
        return end(op, code);
    }
    const std::uint64_t unit = m_fileStream->getDevice().getGranularity() ? m_fileStream->getDevice().getGranularity() : 1;
    size3 = size1 > ~std::uint64_t(0) - (unit - 1) ? size1 : (size1 + unit - 1) / unit * unit;
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFileStream::getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op,
                                                std::uint32_t) {
    flags = 0;
    Path full;
    fullPath(path, full);
    return end(op, m_fileStream->getFileFlags(full.c_str(), flags, kAllOnes));
}

// ---- The device thread ---------------------------------------------------------------------

void VoStorageDeviceFileStream::update() {
    m_pending.wait(VO_INFINITE);
    m_pending.post(1);
    if (m_closing) return;
    m_gate.wait(VO_INFINITE);
    m_tableLock.enter();
    m_gate.post(1);
    const std::uint64_t count = m_pairs.size() < 63 ? m_pairs.size() : 63;
    VoStorageOpRef finished;
    VoFileStreamOpRef streamOp;
    if (count > 0) {
        const VoIWaitable* waitables[64];
        for (std::uint64_t i = 0; i < count; ++i) waitables[i] = &m_pairs[i].streamOp->m_doneSignal;
        waitables[count] = &m_interrupt;
        std::uint32_t index = 0;
        if (voWaitForMultiple(waitables, count + 1, VO_INFINITE, false, &index) == VO_EOK && index < count &&
            m_pairs[index].streamOp->isDone()) {
            finished = m_pairs[index].op;
            streamOp = m_pairs[index].streamOp;
            m_pairs[index] = m_pairs.back();
            m_pairs.popBack();
            m_pending.wait(VO_INFINITE);
        }
    }
    m_tableLock.leave();
    if (finished) finishRelayed(finished, streamOp);
}

void VoStorageDeviceFileStream::finishRelayed(VoStorageOpRef& op, const VoFileStreamOpRef& streamOp) {
    const VOerrno result = streamOp->m_result;
    const std::uint64_t bytes = streamOp->getByteCount();
    bool cacheable = false;
    if (m_caching && m_manager && result == VO_EOK && streamOp->m_operation == VoFileStreamOp::read) {
        std::uint32_t flags = 0;
        cacheable = m_fileStream->getFileFlags(streamOp->m_path.c_str(), flags, kAllOnes) == VO_EOK && (flags & 2);
    }
    // Whole files only, under the name the reads look for: the cache path
    // and the caller's path.
    if (cacheable && streamOp->m_offset == 0 && bytes == streamOp->m_fileSize) {
        const FileStreamDeviceData* data = dataOf(op);
        Path cached = m_cachePath;
        cached.append(data ? data->m_path.c_str() : "");
        VoErrnoCatch catcher;
        VoBuffer delivered{streamOp->m_buffer, bytes};
        VoStorageOpRef written =
            m_manager->write(cached.c_str(), delivered, bytes, VoFilePriority::Priority(2), true, kAllOnes);
        if (written) written->wait(VO_INFINITE);
    }
    op->complete(result, bytes);
}

// ---- Registration -------------------------------------------------------------------------

VoStorageDevice* VoStorageDeviceFileStreamStorageReg1045::deviceCreateImp(const VoStorageDeviceParams& params) {
    const auto* own = dynamic_cast<const VoStorageDeviceParamsFileStream*>(&params);
    if (!own || !own->pool) return nullptr;
    void* memory = own->pool->allocate(sizeof(VoStorageDeviceFileStream), 8);
    if (!memory) return nullptr;
    VOerrno err = VO_EOK;
    auto* device = new (memory) VoStorageDeviceFileStream(*own, err);
    if (err != VO_EOK) {
        device->~VoStorageDeviceFileStream();
        own->pool->deallocate(memory);
        return nullptr;
    }
    return device;
}

}  // namespace vorn
