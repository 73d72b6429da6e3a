#include "dlc/DownloadedContentFileHandlerSteam.h"

#include <new>

namespace game {

DownloadedContentFileHandleSteam::DownloadedContentFileHandleSteam(vorn::VoIAllocPool* pool,
                                                                   DownloadedContentFileHandlerSteam& handler)
    : VoIContentFileHandle(pool), m_fileHandler(&handler) {}
DownloadedContentFileHandleSteam::~DownloadedContentFileHandleSteam() = default;
vorn::VoIContentFileHandler* DownloadedContentFileHandleSteam::getFileHandler() const { return m_fileHandler; }
vorn::VOerrno DownloadedContentFileHandleSteam::wait(std::uint32_t milliseconds) const {
    return m_pendingOp ? m_pendingOp->wait(milliseconds) : vorn::VO_EOK;
}
Tovrash::HANDLE DownloadedContentFileHandleSteam::getWaitableHandle() const {
    return m_pendingOp ? m_pendingOp->m_signal.getWaitableHandle() : nullptr;
}
bool DownloadedContentFileHandleSteam::operator==(Tovrash::HANDLE const& handle) const {
    return m_pendingOp && m_pendingOp->m_signal.getWaitableHandle() == handle;
}

DownloadedContentFindHandleSteam::DownloadedContentFindHandleSteam(vorn::VoIAllocPool* pool,
                                                                   DownloadedContentFileHandlerSteam& handler,
                                                                   vorn::VoIAllocPool& listingPool)
    : VoIContentFindHandle(pool), m_fileHandler(&handler), m_directory(listingPool) {}
DownloadedContentFindHandleSteam::~DownloadedContentFindHandleSteam() = default;
vorn::VoIContentFileHandler* DownloadedContentFindHandleSteam::getFileHandler() const { return m_fileHandler; }

DownloadedContentHandleAllocatorSteam::DownloadedContentHandleAllocatorSteam()
    : m_files(vorn::VoMemorySlot::VoSlotInitialiser("unknown", kFileHandles,
                                                    kSlotSize<DownloadedContentFileHandleSteam>, m_fileIndices)),
      m_finds(vorn::VoMemorySlot::VoSlotInitialiser("unknown", kFindHandles,
                                                    kSlotSize<DownloadedContentFindHandleSteam>, m_findIndices)) {}

DownloadedContentHandleAllocatorSteam& DownloadedContentHandleAllocatorSteam::get() {
    static DownloadedContentHandleAllocatorSteam allocator;
    return allocator;
}

DownloadedContentFileHandleSteam* DownloadedContentHandleAllocatorSteam::createFileHandle(
    DownloadedContentFileHandlerSteam& handler) {
    void* slot = m_files.allocate(sizeof(DownloadedContentFileHandleSteam), alignof(DownloadedContentFileHandleSteam));
    return slot ? new (slot) DownloadedContentFileHandleSteam(&m_files, handler) : nullptr;
}

DownloadedContentFindHandleSteam* DownloadedContentHandleAllocatorSteam::createFindHandle(
    DownloadedContentFileHandlerSteam& handler, vorn::VoIAllocPool& listingPool) {
    void* slot = m_finds.allocate(sizeof(DownloadedContentFindHandleSteam), alignof(DownloadedContentFindHandleSteam));
    return slot ? new (slot) DownloadedContentFindHandleSteam(&m_finds, handler, listingPool) : nullptr;
}

std::uint64_t DownloadedContentHandleAllocatorSteam::getFileHandlesInUse() const { return m_files.getSlotsInUse(); }
std::uint64_t DownloadedContentHandleAllocatorSteam::getFindHandlesInUse() const { return m_finds.getSlotsInUse(); }

DownloadedContentFileHandlerSteam::DownloadedContentFileHandlerSteam(vorn::VoIContentManagerHandlerInterface& manager,
                                                                     DownloadedContentHandleAllocatorSteam& allocator)
    : m_manager(&manager), m_allocator(&allocator) {}

void DownloadedContentFileHandlerSteam::setAccess(bool access) {
    if (vorn::VoIContentFileHandler* disc = m_manager->getFileHandler(vorn::Content::Disc)) disc->setAccess(access);
}
vorn::VOerrno DownloadedContentFileHandlerSteam::open(const char*, const vorn::VoContentID&,
                                                      vorn::VoContentFileHandleRef&, std::uint32_t) {
    return vorn::VO_ENOSYS;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::read(const vorn::VoContentFileHandleRef&, std::uint8_t*,
                                                      std::uint64_t, std::uint32_t, std::uint32_t*) const {
    return vorn::VO_ENOSYS;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::cancel(const vorn::VoContentFileHandleRef&) const {
    return vorn::VO_ENOSYS;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::waitForResult(const vorn::VoContentFileHandleRef&, vorn::VOerrno&,
                                                               std::uint32_t) const {
    return vorn::VO_EOK;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::waitForResultOrSignal(const vorn::VoContentFileHandleRef&,
                                                                       vorn::VOerrno&, const vorn::VoSignal**,
                                                                       std::uint32_t, std::uint32_t&,
                                                                       std::uint32_t) const {
    return vorn::VO_EOK;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::findFirstEntry(const char*, const vorn::VoContentID&,
                                                                vorn::VoContentFindHandleRef&,
                                                                vorn::VoContentDirectoryEntry&) {
    return vorn::VO_ENOSYS;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::findNextEntry(const vorn::VoContentFindHandleRef&,
                                                               vorn::VoContentDirectoryEntry&) const {
    return vorn::VO_ENOENT;
}
vorn::VOerrno DownloadedContentFileHandlerSteam::loadLibrary(const char*, const vorn::VoContentID&,
                                                             vorn::VoContentLibraryHandleRef&) {
    return vorn::VO_ENOSYS;
}
std::int64_t DownloadedContentFileHandlerSteam::getNumTicksSinceLastAccess() const {
    return m_manager->getNumTicksSinceLastAccess(vorn::Content::Disc);
}

vorn::VOerrno DownloadedContentFileHandlerConstructorSteam::createFileHandler(
    vorn::VoIContentManagerHandlerInterface& manager, vorn::VoIContentFileHandler*& out) const {
    DownloadedContentHandleAllocatorSteam& allocator = DownloadedContentHandleAllocatorSteam::get();
    void* memory = manager.getSystemPool()->allocate(sizeof(DownloadedContentFileHandlerSteam),
                                                     alignof(DownloadedContentFileHandlerSteam));
    if (!memory) {
        out = nullptr;
        return vorn::VO_ENOMEM;
    }
    out = new (memory) DownloadedContentFileHandlerSteam(manager, allocator);
    return vorn::VO_EOK;
}

vorn::VOerrno DownloadedContentFileHandlerConstructorSteam::destroyFileHandler(
    vorn::VoIContentManagerHandlerInterface& manager, vorn::VoIContentFileHandler* handler) const {
    if (!handler) return vorn::VO_EOK;
    handler->~VoIContentFileHandler();
    manager.getSystemPool()->deallocate(handler);
    return vorn::VO_EOK;
}

}  // namespace game
