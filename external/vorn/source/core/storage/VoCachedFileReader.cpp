#include "core/storage/VoCachedFileReader.h"

#include "core/storage/VoFileCacheManager.h"

namespace vorn {

VoCachedFileReader::VoCachedFileReader(VoFileErrorHandler& handler, VoIFileReader* wrapped)
    : m_embedded(handler, 20), m_wrapped(wrapped) {}

VoCachedFileReader::~VoCachedFileReader() {
    if (m_current) close();
}

VOerrno VoCachedFileReader::wait(std::uint32_t timeoutMs) const {
    return m_current ? m_current->wait(timeoutMs) : voErrnoSilent(VO_EPERM);
}

Tovrash::HANDLE VoCachedFileReader::getWaitableHandle() const {
    return m_current ? m_current->getWaitableHandle() : nullptr;
}

bool VoCachedFileReader::operator==(Tovrash::HANDLE const& handle) const {
    return m_current && *m_current == handle;
}

VOerrno VoCachedFileReader::open(const char* path, std::uint32_t mode) {
    if (!m_wrapped) return voErrnoSilent(VO_EINVAL);
    VoFileCacheManager::getSingleton();
    m_current = m_wrapped;
    return m_current->open(path, mode | 2);
}

VOerrno VoCachedFileReader::getOpenFileSize(std::uint64_t* size) {
    return m_current ? m_current->getOpenFileSize(size) : VO_EPERM;
}

VOerrno VoCachedFileReader::read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                                 std::uint32_t* bytesRead, const VoSignal* abort) {
    return m_current ? m_current->read(destination, offset, size, bytesRead, abort) : voErrnoSilent(VO_EPERM);
}

VOerrno VoCachedFileReader::close() {
    if (!m_current) return voErrnoSilent(VO_EPERM);
    const VOerrno result = m_current->close();
    if (m_current == m_wrapped) VoFileCacheManager::getSingleton();
    m_current = nullptr;
    return result;
}

VOerrno VoCachedFileReader::cancel() { return m_current ? m_current->cancel() : voErrnoSilent(VO_EPERM); }

VOerrno VoCachedFileReader::getResult() const { return m_current ? m_current->getResult() : VO_EPERM; }

void VoCachedFileReader::setErrorHandlerAbortSignal(const VoSignal* signal) {
    m_abortSignal = signal;
    m_embedded.setErrorHandlerAbortSignal(signal);
}

VOerrno VoCachedFileReader::cache(VoFileCachePriority, std::uint64_t, std::uint32_t) {
    return voErrnoSilent(VO_EDOOFUS);
}

}  // namespace vorn
