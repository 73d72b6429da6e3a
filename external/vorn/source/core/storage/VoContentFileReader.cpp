#include "core/storage/VoContentFileReader.h"

#include <cstring>

#include "Tovrash/WinBase.h"
#include "core/parallel/VoTimer.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoFileCacheManager.h"

namespace vorn {
namespace {

std::uint32_t remaining(std::uint32_t timeoutMs, const VoTimer& timer) {
    if (timeoutMs == VO_INFINITE) return VO_INFINITE;
    const double elapsed = timer.getElapsedMilliseconds();
    return elapsed >= timeoutMs ? 0 : timeoutMs - static_cast<std::uint32_t>(elapsed);
}

}  // namespace

VoContentFileReader::VoContentFileReader(VoContentManager& manager, const VoContentID& id,
                                         std::uint32_t retryIntervalMs)
    : m_manager(manager), m_contentID(id), m_retryInterval(retryIntervalMs) {}

VoContentFileReader::~VoContentFileReader() {
    if (isOpen() && poll() == VO_ETIMEDOUT) {
        cancel();
        settle();
    }
    m_fileHandle = nullptr;
}

std::uint32_t VoContentFileReader::handlerSignals(const VoSignal* signals[3]) const {
    std::uint32_t count = 0;
    signals[count++] = &m_cancelSignal;
    if (m_abortSignal) signals[count++] = m_abortSignal;
    if (m_readAbortSignal) signals[count++] = m_readAbortSignal;
    return count;
}

int VoContentFileReader::askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const {
    if (!m_errorHandler) return 0;
    const VoSignal* signals[3];
    const std::uint32_t count = handlerSignals(signals);
    return m_errorHandler->handleError(result, type, m_path.c_str(), static_cast<int>(m_operationCounter), signals,
                                       count);
}

VoIContentFileHandler* VoContentFileReader::fileHandler() const {
    if (!m_fileHandle || !m_fileHandle->isValid()) return nullptr;
    return m_fileHandle->getFileHandler();
}

void VoContentFileReader::settle() {
    VoIContentFileHandler* handler = fileHandler();
    // Only the issuing thread's alertable waits complete the read; elsewhere
    // the handle keeps itself until its routine runs.
    if (!handler || m_result != VO_EINPROGRESS || Tovrash::GetCurrentThreadId() != m_issuer) return;
    VOerrno outcome = VO_EDOOFUS;
    if (handler->waitForResult(m_fileHandle, outcome, VO_INFINITE) == VO_EOK) m_result = VO_ECANCELED;
}

VOerrno VoContentFileReader::open(const char* path, std::uint32_t mode) {
    if (isOpen()) return voErrnoSilent(VO_EALREADY);
    if (!path) return voErrnoSilent(VO_EINVAL);
    if (std::strcmp(path, m_path.c_str()) != 0) m_flags &= static_cast<std::uint8_t>(~kReopenPending);
    m_path = path;
    m_mode = mode;
    m_errorHandler = m_manager.getFileErrorHandler(m_contentID);
    VOerrno result;
    bool first = true;
    do {
        if (!first) Tovrash::Sleep(m_retryInterval);
        first = false;
        m_fileHandle = nullptr;
        result = m_manager.open(m_path.c_str(), m_contentID, m_fileHandle, m_mode);
        if (result == VO_EOK) m_fileSize = m_fileHandle->getFileSize();
    } while (askHandler(result, VoFileErrorHandler::Operation::open) == 1);
    if (!(m_flags & kRetrying)) ++m_operationCounter;
    if (result != VO_EOK) {
        m_fileHandle = nullptr;
        return result;
    }
    m_flags = static_cast<std::uint8_t>((m_flags | kOpen) & ~kReopenPending);
    return VO_EOK;
}

VOerrno VoContentFileReader::getOpenFileSize(std::uint64_t* size) {
    if (!isOpen()) return VO_EPERM;
    if (size) *size = m_fileSize;
    return VO_EOK;
}

void VoContentFileReader::closeForReopen() {
    m_fileHandle = nullptr;
    m_flags = static_cast<std::uint8_t>((m_flags & ~kOpen) | kReopenPending);
}

VOerrno VoContentFileReader::read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                                  std::uint32_t* bytesRead, const VoSignal* abort) {
    if (!(m_flags & (kOpen | kReopenPending))) return voErrnoSilent(VO_EPERM);
    if (isOpen() && poll() == VO_ETIMEDOUT) return voErrnoSilent(VO_EALREADY);
    m_readAbortSignal = abort;
    m_cancelSignal.reset();
    m_destination = destination;
    m_offset = offset;
    m_size = size;
    m_bytesRead = bytesRead;
    m_result = VO_EINPROGRESS;

    const bool markedHere = !(m_flags & kRetrying);
    VOerrno code = (m_flags & kReopenPending) ? VO_ENXIO : VO_EOK;
    bool first = true;
    for (;;) {
        if (code == VO_ENXIO || !first) {
            Tovrash::Sleep(first ? 0 : m_retryInterval);
            m_flags |= kRetrying;
        }
        first = false;
        if (code == VO_ENXIO) {
            closeForReopen();
            const VoStringStatic<260u> path(m_path);
            code = open(path.c_str(), m_mode);
        }
        if (code == VO_EOK) {
            VoIContentFileHandler* handler = fileHandler();
            if (!handler) {
                code = voErrnoSilent(VO_EINVAL);
            } else if (m_fileHandle->poll() == VO_ETIMEDOUT) {
                code = voErrnoSilent(VO_EBUSY);
            } else {
                code = handler->read(m_fileHandle, destination, offset, size, bytesRead);
                if (code == VO_EOK) m_issuer = Tovrash::GetCurrentThreadId();
            }
        }
        if (askHandler(code, VoFileErrorHandler::Operation::read) != 1) break;
        if (code != VO_ENXIO && (m_flags & kReopenPending)) code = VO_ENXIO;
        else if (code != VO_ENXIO) code = VO_EOK;
    }
    if (markedHere) m_flags &= static_cast<std::uint8_t>(~kRetrying);
    if (code != VO_EOK) {
        m_result = code;
        return code;
    }
    return VO_EOK;
}

VOerrno VoContentFileReader::wait(std::uint32_t timeoutMs) const {
    // Waiting collects the read and may retry it: the reader changes.
    return const_cast<VoContentFileReader*>(this)->collect(timeoutMs);
}

VOerrno VoContentFileReader::collect(std::uint32_t timeoutMs) {
    if (!isOpen()) return voErrnoSilent(VO_EPERM);
    if (m_result != VO_EINPROGRESS) {
        m_readAbortSignal = nullptr;
        return VO_EOK;
    }
    VoTimer timer;
    VoIContentFileHandler* handler = fileHandler();
    if (!handler) return voErrnoSilent(VO_EINVAL);
    const VoSignal* signals[3];
    std::uint32_t count = handlerSignals(signals);
    VOerrno outcome = VO_EDOOFUS;
    std::uint32_t index = 0;
    if (VOerrno waited = handler->waitForResultOrSignal(m_fileHandle, outcome, signals, count, index, timeoutMs))
        return waited;
    if (index < count) {
        if (index != 0) cancel();
        if (VOerrno waited = handler->waitForResult(m_fileHandle, outcome, remaining(timeoutMs, timer)))
            return waited;
    }
    m_result = outcome;

    bool needsAuthentication = false;
    while (askHandler(m_result, VoFileErrorHandler::Operation::readResult) == 1) {
        count = handlerSignals(signals);
        bool aborted = false;
        for (std::uint32_t i = 0; i < count && !aborted; ++i) aborted = signals[i]->poll() == VO_EOK;
        if (aborted) {
            m_result = voErrnoSilent(VO_ECANCELED);
            break;
        }
        m_flags |= kRetrying;
        Tovrash::Sleep(m_retryInterval);
        if (m_result == VO_ENXIO) {
            closeForReopen();
            const VoStringStatic<260u> path(m_path);
            const VOerrno reopened = open(path.c_str(), m_mode);
            if (reopened == VO_ENEEDAUTH) {
                m_result = VO_ENEEDAUTH;
                needsAuthentication = true;
                break;
            }
            if (reopened != VO_EOK) continue;
        }
        if (read(m_destination, m_offset, m_size, m_bytesRead, m_readAbortSignal) != VO_EOK) continue;
        handler = fileHandler();
        count = handlerSignals(signals);
        outcome = VO_EDOOFUS;
        if (!handler ||
            handler->waitForResultOrSignal(m_fileHandle, outcome, signals, count, index, VO_INFINITE) != VO_EOK)
            continue;
        if (index < count) {
            if (index != 0) cancel();
            if (handler->waitForResult(m_fileHandle, outcome, VO_INFINITE) != VO_EOK) continue;
        }
        m_result = outcome;
    }
    m_flags &= static_cast<std::uint8_t>(~kRetrying);
    ++m_operationCounter;
    if (m_result != VO_EINPROGRESS) m_readAbortSignal = nullptr;
    return needsAuthentication ? voErrnoSilent(VO_ECANCELED) : VO_EOK;
}

VOerrno VoContentFileReader::close() {
    if (!isOpen()) return voErrnoSilent(VO_EPERM);
    if (poll() == VO_ETIMEDOUT) {
        cancel();
        settle();
    }
    m_fileHandle = nullptr;
    m_flags &= static_cast<std::uint8_t>(~(kOpen | kReopenPending));
    return VO_EOK;
}

VOerrno VoContentFileReader::cancel() {
    if (!isOpen()) return voErrnoSilent(VO_EPERM);
    m_cancelSignal.raise();
    VoIContentFileHandler* handler = fileHandler();
    if (!handler) return voErrnoSilent(VO_EINVAL);
    return handler->cancel(m_fileHandle);
}

VOerrno VoContentFileReader::cache(VoFileCachePriority, std::uint64_t, std::uint32_t) {
    if (m_manager.getContentType(m_contentID) == Content::Disc) VoFileCacheManager::getSingleton();
    return VO_EOK;
}

}  // namespace vorn
