#include "core/storage/VoStorageDeviceVoFS.h"

#include <cstring>
#include <new>

#include "core/parallel/VoThread.h"
#include "core/storage/VoStorageDirectory.h"
#include "core/storage/VoStorageManager.h"

namespace vorn {

const char* const VoStorageDeviceParamsVoFS::m_deviceName = "vofs";

namespace {

constexpr std::uint32_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint64_t kWaitLimit = 63;
constexpr std::uint32_t kPathCapacity = 260;
const auto kTocPriority = VoFilePriority::Priority(2);

// Holds the pair table for a change: the device thread is told to let go.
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

VOerrno end(VoStorageOpRef& op, VOerrno code, std::uint64_t bytes = 0) {
    if (op) op->complete(code, bytes);
    return code;
}

VOerrno endRecorded(VoStorageOpRef& op, VOerrno code) { return end(op, voErrnoSilent(code)); }

// The code of a finished synchronous manager request; the record is let go.
VOerrno waitFor(VoStorageOpRef& op) {
    if (!op) return voErrnoSilent(VO_ENOMEM);
    if (op->wait(VO_INFINITE) != VO_EOK) return voErrnoSilent(VO_EINPROGRESS);
    const VOerrno code = op->m_result;
    op = nullptr;
    return code;
}

}  // namespace

VoStorageDeviceVoFS::VoStorageDeviceVoFS(const VoStorageDeviceParamsVoFS& params, VOerrno& err)
    : VoTask("VoStorageDeviceVoFS", nullptr),
      m_pool(*params.pool),
      m_manager(params.storageManager),
      m_archivePath(params.archivePath ? params.archivePath : ""),
      m_fileSystem(*params.pool),
      m_pairs(*params.pool),
      m_thread(params.thread) {
    err = VO_EOK;
    if (!m_manager || !m_thread || !params.tocBufferPool) {
        err = voErrnoSilent(VO_EINVAL);
        return;
    }
    if (params.archivePath && voStrSize(params.archivePath) >= kPathCapacity) {
        err = voErrnoSilent(VO_ERANGE);  // a path cut short would name another file
        return;
    }
    for (char* c = m_archivePath.getBuffer(); *c; ++c)
        if (*c == '\\') *c = '/';
    err = readToc(*params.tocBufferPool);
    if (err != VO_EOK) return;
    if (m_pairs.capacity() < kReservedPairs) {
        err = m_pairs.reserve(kReservedPairs);
        if (err != VO_EOK) return;
    }
    if (m_thread->start(&VoTask::threadFunction, static_cast<VoThreePhaseProcess*>(this)) != VO_EOK) {
        err = voErrnoSilent(VO_EPERM);
        return;
    }
    m_started = true;
    m_ready.store(true);
    if (!params.readyDelegate.isEmpty()) params.readyDelegate(m_fileSystem);
}

VoStorageDeviceVoFS::~VoStorageDeviceVoFS() {
    if (m_started) {
        getInitialisedSignal().wait(VO_INFINITE);
        stop();
        {
            TableHold hold(m_gate, m_interrupt, m_tableLock);
            m_closing.store(true);
            m_pending.post(1);
        }
        getStoppedSignal().wait(VO_INFINITE);
    }
    // Relayed reads still running end now, after the manager's: nothing lands
    // in a caller's memory later.
    while (!m_pairs.empty()) {
        OpInfo pair = m_pairs.back();
        m_pairs.popBack();
        m_manager->cancel(pair.inner, kAllOnes);
        pair.inner->wait(VO_INFINITE);
        pair.outer->complete(VO_ECANCELED, 0);
    }
}

VOerrno VoStorageDeviceVoFS::readToc(VoIAllocPool& bufferPool) {
    VoBuffer header;
    VoStorageOpRef op = m_manager->allocRead(m_archivePath.c_str(), bufferPool, header, 0, VoFileSystem::getHeaderSize(),
                                             kTocPriority, 0, 16, kAllOnes);
    VOerrno code = waitFor(op);
    if (code != VO_EOK || header.size < VoFileSystem::getHeaderSize()) {
        if (header.data) bufferPool.deallocate(header.data);
        return voErrnoSilent(code != VO_EOK ? code : VO_EIO);
    }
    if (!VoFileSystem::validHeader(header.data)) {
        bufferPool.deallocate(header.data);
        return voErrnoSilent(VO_EIO);
    }
    const unsigned tocSize = VoFileSystem::getTocSize(header.data);
    bufferPool.deallocate(header.data);
    VoBuffer toc;
    op = m_manager->allocRead(m_archivePath.c_str(), bufferPool, toc, 0, tocSize, kTocPriority, 0, 16, kAllOnes);
    code = waitFor(op);
    if (code == VO_EOK && toc.size < tocSize) code = voErrnoSilent(VO_EIO);  // the file ends inside its TOC
    if (code != VO_EOK) {
        if (toc.data) bufferPool.deallocate(toc.data);
        return voErrnoSilent(code);
    }
    code = m_fileSystem.processToc<false>(toc.data);
    bufferPool.deallocate(toc.data);
    return code == VO_EOK ? VO_EOK : voErrnoSilent(VO_EIO);
}

bool VoStorageDeviceVoFS::addOpInfo(VoStorageOpRef& op, const VoStorageOpRef& inner) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    if (m_pairs.pushBack(OpInfo(op, inner)) != VO_EOK) return false;
    m_pending.post(1);
    return true;
}

std::uint64_t VoStorageDeviceVoFS::getPendingCount() {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    return m_pairs.size();
}

// ---- Operations ---------------------------------------------------------------------------

VOerrno VoStorageDeviceVoFS::cancel(VoStorageOpRef& op, std::uint32_t) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    for (OpInfo& pair : m_pairs) {
        if (!(pair.outer == op)) continue;
        const VOerrno code = m_manager->cancel(pair.inner, kAllOnes);
        // The pair stays until the thread sees the inner operation end.
        if (code == VO_EOK && !pair.outer->hasEnded()) pair.outer->complete(VO_ECANCELED, 0);
        return code;
    }
    return VO_EOK;
}

VOerrno VoStorageDeviceVoFS::cancelAll(std::uint32_t) { return voErrnoSilent(VO_ENOSYS); }

VOerrno VoStorageDeviceVoFS::updatePriority(VoStorageOpRef& op, VoFilePriority::Priority priority) {
    TableHold hold(m_gate, m_interrupt, m_tableLock);
    for (OpInfo& pair : m_pairs)
        if (pair.outer == op) return m_manager->updatePriority(pair.inner, priority);
    return voErrnoSilent(VO_EINVAL);
}

VOerrno VoStorageDeviceVoFS::dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op,
                                 std::uint32_t) {
    char text[kPathCapacity];
    voStrCopy(text, path ? path : "", kPathCapacity);
    const char* pattern = text;
    const VoFileSystemTocEntry* first = nullptr;
    if (char* slash = std::strrchr(text, '/')) {
        *slash = 0;
        pattern = slash + 1;
        const VoFileSystemTocEntry* folder = m_fileSystem.getEntryByPath(text);
        if (folder && m_fileSystem.isDirectory(*folder)) first = m_fileSystem.getFirstChildEntry(*folder);
    } else {
        first = m_fileSystem.getFirstRootEntry();
    }
    if (!*pattern) pattern = "*";
    for (const VoFileSystemTocEntry* entry = first; entry; entry = m_fileSystem.getNextSiblingEntry(*entry)) {
        const char* name = m_fileSystem.getName(*entry);
        if (!name || !voStrWildCmp(pattern, name)) continue;
        const VOerrno added = directory.addPath(
            m_fileSystem.isDirectory(*entry) ? directory.m_directories : directory.m_files, name);
        if (added != VO_EOK) return end(op, added);
    }
    return directory.isEmpty() ? endRecorded(op, VO_ENOENT) : end(op, VO_EOK);
}

VOerrno VoStorageDeviceVoFS::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    return m_fileSystem.getEntryByPath(path) ? end(op, VO_EOK) : endRecorded(op, VO_ENOENT);
}

bool VoStorageDeviceVoFS::relayRange(const char* path, std::uint64_t offset, std::uint64_t length,
                                     std::uint64_t& start, std::uint64_t& count, VOerrno& code) const {
    const VoFileSystemTocEntry* entry = m_ready.load() ? m_fileSystem.getEntryByPath(path) : nullptr;
    if (!entry || m_fileSystem.isDirectory(*entry)) {
        code = VO_ENOENT;
        return false;
    }
    // The bytes the file occupies in the archive and no more: a read past
    // them would hand out the next file's.
    const std::uint64_t size = m_fileSystem.getSizeInVolume(*entry);
    if (offset >= size && !(offset == 0 && size == 0)) {
        code = voErrnoSilent(VO_ERANGE);
        return false;
    }
    const std::uint64_t left = size - offset;
    start = m_fileSystem.getStart(*entry) + offset;
    count = length == 0 || length > left ? left : length;
    return true;
}

VOerrno VoStorageDeviceVoFS::relayed(VoStorageOpRef& op, const VoStorageOpRef& inner) {
    if (!inner) return end(op, VO_ENOMEM);
    if (inner->wait(0) != VO_EOK || inner->m_result == VO_EINPROGRESS) {
        if (addOpInfo(op, inner)) return VO_EINPROGRESS;
        // No room to follow it: give it up and end now, the pending count
        // still equal to the pairs recorded.
        VoStorageOpRef relay = inner;
        m_manager->cancel(relay, kAllOnes);
        inner->wait(VO_INFINITE);
        return end(op, voErrnoSilent(VO_ENOMEM));
    }
    return end(op, inner->m_result, inner->m_byteCount);
}

VOerrno VoStorageDeviceVoFS::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                  VoFilePriority::Priority priority, bool flag, VoStorageOpRef& op,
                                  std::uint32_t value) {
    std::uint64_t start = 0, count = 0;
    VOerrno code = VO_EOK;
    if (!relayRange(path, offset, length, start, count, code)) return end(op, code);
    if (count == 0) return end(op, VO_EOK);  // an empty file
    return relayed(op, m_manager->read(m_archivePath.c_str(), buffer, start, count, priority, flag, value));
}

VOerrno VoStorageDeviceVoFS::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t,
                                       VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                       VoFilePriority::Priority priority, std::uint64_t extra, VoStorageOpRef& op,
                                       std::uint32_t) {
    std::uint64_t start = 0, count = 0;
    VOerrno code = VO_EOK;
    if (!relayRange(path, offset, length, start, count, code)) return end(op, code);
    if (count == 0) return end(op, VO_EOK);
    return relayed(op, m_manager->allocRead(m_archivePath.c_str(), pool, buffer, start, count, priority, extra,
                                            alignment, kAllOnes));
}

VOerrno VoStorageDeviceVoFS::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                         std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    size1 = size2 = size3 = 0;
    const VoFileSystemTocEntry* entry = m_fileSystem.getEntryByPath(path);
    if (!entry) return endRecorded(op, VO_ENOENT);
    size1 = m_fileSystem.getSize(*entry);
    size2 = m_fileSystem.getSizeInVolume(*entry);
    size3 = (size1 + 32767) & ~std::uint64_t(32767);
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceVoFS::mkdir(const char*, VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::freeSpace(const char*, std::uint64_t&, VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::readNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, std::uint64_t, bool, bool,
                                      VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::write(const char*, VoBuffer&, std::uint64_t, VoFilePriority::Priority, bool,
                                   VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::writeNext(VoStorageOpRef&, VoBuffer&, std::uint64_t, bool, VoStorageOpRef& op,
                                       std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::resize(const char*, std::uint64_t, VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::rm(const char*, VoStorageOpRef& op, std::uint32_t) { return endRecorded(op, VO_ENOSYS); }
VOerrno VoStorageDeviceVoFS::getFileFlags(const char*, std::uint32_t&, VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::setFileFlags(const char*, std::uint32_t, VoStorageOpRef& op, std::uint32_t) {
    return endRecorded(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::open(const char*, bool, VoFilePriority::Priority, VoStorageOpRef& op, std::uint32_t) {
    return end(op, VO_ENOSYS);
}
VOerrno VoStorageDeviceVoFS::close(VoStorageOpRef&, VoStorageOpRef& op, std::uint32_t) { return end(op, VO_ENOSYS); }
VOerrno VoStorageDeviceVoFS::cache(VoFileCachePriority, const char*, bool) { return VO_EOK; }
VOerrno VoStorageDeviceVoFS::cache(VoFileCachePriority, const char* const*, std::int32_t, bool) { return VO_EOK; }

// ---- The device thread ---------------------------------------------------------------------

void VoStorageDeviceVoFS::update() {
    m_pending.wait(VO_INFINITE);
    m_pending.post(1);
    if (m_closing.load()) return;
    m_gate.wait(VO_INFINITE);
    m_tableLock.enter();
    m_gate.post(1);
    const std::uint64_t count = m_pairs.size() < kWaitLimit ? m_pairs.size() : kWaitLimit;
    if (count > 0) {
        const VoIWaitable* waitables[kWaitLimit + 1];
        for (std::uint64_t i = 0; i < count; ++i) waitables[i] = &m_pairs[i].inner->m_signal;
        waitables[count] = &m_interrupt;
        std::uint32_t index = 0;
        if (voWaitForMultiple(waitables, count + 1, VO_INFINITE, false, &index) == VO_EOK && index < count &&
            m_pairs[index].inner->hasEnded()) {
            OpInfo& pair = m_pairs[index];
            if (!pair.outer->hasEnded()) pair.outer->complete(pair.inner->m_result, pair.inner->m_byteCount);
            if (index + 1 != m_pairs.size()) m_pairs[index] = m_pairs.back();
            m_pairs.popBack();
            m_pending.wait(VO_INFINITE);
        }
    }
    m_tableLock.leave();
}

// ---- Registration -------------------------------------------------------------------------

VoStorageDevice* VoStorageDeviceVoFSStorageReg794::deviceCreateImp(const VoStorageDeviceParams& params) {
    const auto* own = dynamic_cast<const VoStorageDeviceParamsVoFS*>(&params);
    if (!own || !own->pool) return nullptr;
    void* memory = own->pool->allocate(sizeof(VoStorageDeviceVoFS), 8);
    if (!memory) return nullptr;
    VOerrno err = VO_EOK;
    auto* device = new (memory) VoStorageDeviceVoFS(*own, err);
    if (err != VO_EOK) {
        device->~VoStorageDeviceVoFS();
        own->pool->deallocate(memory);
        return nullptr;
    }
    return device;
}

}  // namespace vorn
