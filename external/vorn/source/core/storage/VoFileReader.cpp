#include "core/storage/VoFileReader.h"

#include <cstring>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/parallel/VoTimer.h"
#include "core/storage/VoFileCacheManager.h"

namespace vorn {

using namespace Tovrash;

VOerrno voFileErrnoFromWin32(std::uint32_t lastError, bool reader) {
    switch (lastError) {
        case ERROR_SUCCESS:
        case ERROR_HANDLE_EOF:
        case ERROR_IO_PENDING: return VO_EOK;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return VO_ENOENT;
        case ERROR_OPERATION_ABORTED:
            if (reader) return VO_ECANCELED;
            return VO_EIO;
        default: return VO_EIO;
    }
}

namespace {

// The engine code of a wait result: time-out, abandoned, or any other failure.
VOerrno waitFailure(VOerrno code) {
    if (code == VO_ETIMEDOUT || code == VO_ECANCELED) return code;
    return VO_EPERM;
}

std::uint32_t remaining(std::uint32_t timeoutMs, const VoTimer& timer) {
    if (timeoutMs == VO_INFINITE) return VO_INFINITE;
    const double spent = timer.getElapsedMilliseconds();
    return spent >= timeoutMs ? 0 : static_cast<std::uint32_t>(timeoutMs - spent);
}

}  // namespace

VoFileReader::VoFileReader(VoFileErrorHandler& handler, std::uint32_t retryIntervalMs)
    : m_handler(handler), m_retryInterval(retryIntervalMs), m_file(INVALID_HANDLE_VALUE) {}

VoFileReader::~VoFileReader() {
    if (isOpen()) close();
}

std::uint32_t VoFileReader::handlerSignals(const VoSignal* signals[3]) const {
    std::uint32_t count = 0;
    signals[count++] = &m_cancelSignal;
    if (m_abortSignal) signals[count++] = m_abortSignal;
    if (m_readAbortSignal) signals[count++] = m_readAbortSignal;
    return count;
}

int VoFileReader::askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const {
    const VoSignal* signals[3];
    const std::uint32_t count = handlerSignals(signals);
    return m_handler.handleError(result, type, m_path.c_str(), static_cast<int>(m_operationCounter), signals, count);
}

VOerrno VoFileReader::openAttempts() {
    const DWORD flags = FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL |
                        ((m_mode & kModeBuffered) ? 0 : FILE_FLAG_NO_BUFFERING);
    VOerrno result;
    do {
        result = VO_EOK;
        m_file = CreateFileA(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, flags, nullptr);
        if (m_file == INVALID_HANDLE_VALUE) {
            result = voFileErrnoFromWin32(GetLastError(), true);
            // This system's CreateFileA does not always say that the file is missing.
            if (result != VO_ENOENT && GetFileAttributesA(m_path.c_str()) == INVALID_FILE_ATTRIBUTES)
                result = VO_ENOENT;
            if (result == VO_EOK) result = VO_EIO;  // refused without a reason
        } else {
            LARGE_INTEGER size{};
            if (!GetFileSizeEx(m_file, &size)) {
                result = voFileErrnoFromWin32(GetLastError(), true);
                if (result == VO_EOK) result = VO_EIO;
                CloseHandle(m_file);
                m_file = INVALID_HANDLE_VALUE;
            } else {
                m_fileSize = static_cast<std::uint64_t>(size.QuadPart);
            }
        }
    } while (askHandler(result, VoFileErrorHandler::Operation::open) == 1);
    if (m_file != INVALID_HANDLE_VALUE && result != VO_EOK) {
        // The handler ended the attempts on a failure after an open that worked.
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    return result;
}

VOerrno VoFileReader::open(const char* path, std::uint32_t mode) {
    if (isOpen()) return VO_EALREADY;
    if (!path) return VO_EINVAL;
    // Reopens use the kept path: one cut to fit would name another file.
    if (std::strlen(path) >= m_path.getCapacity()) return voErrnoSilent(VO_ENAMETOOLONG);
    if (std::strcmp(path, m_path.c_str()) != 0) m_flags &= static_cast<std::uint8_t>(~kReopenPending);
    m_path = path;
    m_mode = mode;
    m_event.raise();
    const VOerrno result = openAttempts();
    if (!(m_flags & kRetrying)) ++m_operationCounter;
    if (result != VO_EOK) return result;
    m_flags = static_cast<std::uint8_t>((m_flags | kOpen) & ~kReopenPending);
    return VO_EOK;
}

VOerrno VoFileReader::getOpenFileSize(std::uint64_t* size) {
    if (!isOpen()) return VO_EPERM;
    if (size) *size = m_fileSize;
    return VO_EOK;
}

VOerrno VoFileReader::issueRead() {
    m_overlapped = OVERLAPPED{};
    m_overlapped.Offset = static_cast<DWORD>(m_offset);
    m_overlapped.OffsetHigh = static_cast<DWORD>(m_offset >> 32);
    m_overlapped.hEvent = m_event.getWaitableHandle();
    m_event.reset();
    if (ReadFile(m_file, m_destination, m_size, nullptr, &m_overlapped)) return VO_EOK;
    const VOerrno result = voFileErrnoFromWin32(GetLastError(), true);
    if (result != VO_EOK || GetLastError() != ERROR_IO_PENDING) {
        // Nothing was started: no completion will raise the event.
        m_event.raise();
        return result == VO_EOK ? VO_EIO : result;
    }
    return VO_EOK;
}

void VoFileReader::closeFile() {
    if (m_file == INVALID_HANDLE_VALUE) return;
    if (m_result == VO_EINPROGRESS) {
        // Started transfers run to their end here: they must not land in
        // memory or a record that is given up.
        CancelIo(m_file);
        m_event.wait(VO_INFINITE);
        m_result = VO_ECANCELED;
    }
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
}

VOerrno VoFileReader::read(std::uint8_t* destination, std::uint64_t offset, std::uint32_t size,
                           std::uint32_t* bytesRead, const VoSignal* abort) {
    if (!(m_flags & (kOpen | kReopenPending))) return VO_EPERM;
    if (m_result == VO_EINPROGRESS) return VO_EALREADY;
    m_readAbortSignal = abort;
    m_destination = destination;
    m_offset = offset;
    m_size = size;
    m_bytesRead = bytesRead;
    m_cancelSignal.reset();
    m_result = VO_EINPROGRESS;
    if (m_event.reset() != VO_EOK) {
        m_result = VO_EACCES;
        return VO_EACCES;
    }
    const bool markedHere = !(m_flags & kRetrying);
    VOerrno result = VO_EOK;
    bool first = true;
    do {
        if (first && (m_flags & kReopenPending)) {
            m_flags |= kRetrying;
            if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);  // nothing is outstanding here
            m_file = INVALID_HANDLE_VALUE;
            m_flags &= static_cast<std::uint8_t>(~kOpen);
            result = openAttempts();
            if (result == VO_EOK) m_flags = static_cast<std::uint8_t>((m_flags | kOpen) & ~kReopenPending);
        } else if (!first) {
            Sleep(m_retryInterval);
            m_flags |= kRetrying;
        }
        first = false;
        if (m_flags & kOpen) result = issueRead();
    } while (askHandler(result, VoFileErrorHandler::Operation::read) == 1);
    if (markedHere) m_flags &= static_cast<std::uint8_t>(~kRetrying);
    if (result != VO_EOK) {
        m_event.raise();
        m_result = result;
        m_readAbortSignal = nullptr;
        return result;
    }
    return VO_EOK;
}

VOerrno VoFileReader::waitForEvent(std::uint32_t timeoutMs) const {
    const VOerrno code = m_event.wait(timeoutMs);
    return code == VO_EOK ? VO_EOK : waitFailure(code);
}

void VoFileReader::collect() const {
    DWORD transferred = 0;
    const BOOL done = GetOverlappedResult(m_file, &m_overlapped, &transferred, TRUE);
    VOerrno result = done ? VO_EOK : voFileErrnoFromWin32(GetLastError(), true);
    if (result == VO_EOK && transferred == 0) result = VO_EIO;
    if (m_bytesRead) *m_bytesRead = transferred;
    m_result = result;
}

VOerrno VoFileReader::wait(std::uint32_t timeoutMs) const {
    VoTimer timer;
    const VoIWaitable* waitables[4];
    std::uint64_t count = 0;
    waitables[count++] = &m_event;
    waitables[count++] = &m_cancelSignal;
    if (m_abortSignal) waitables[count++] = m_abortSignal;
    if (m_readAbortSignal) waitables[count++] = m_readAbortSignal;
    std::uint32_t index = 0;
    const VOerrno code = voWaitForMultiple(waitables, count, timeoutMs, false, &index);
    if (code != VO_EOK) return waitFailure(code);
    if (index >= 1) {
        if (index >= 2) const_cast<VoFileReader*>(this)->cancel();
        if (VOerrno failed = waitForEvent(remaining(timeoutMs, timer))) return failed;
    }
    if (m_result != VO_EINPROGRESS) return VO_EOK;
    collect();
    auto* self = const_cast<VoFileReader*>(this);
    while (askHandler(m_result, VoFileErrorHandler::Operation::readResult) == 1) {
        const bool aborted = m_cancelSignal.wait(0) == VO_EOK ||
                             (m_abortSignal && m_abortSignal->wait(0) == VO_EOK) ||
                             (m_readAbortSignal && m_readAbortSignal->wait(0) == VO_EOK);
        if (aborted) {
            m_result = VO_ECANCELED;
            break;
        }
        m_flags |= kRetrying;
        Sleep(m_retryInterval);
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        m_flags = static_cast<std::uint8_t>((m_flags & ~kOpen) | kReopenPending);
        VOerrno result = self->openAttempts();
        if (result == VO_EOK) {
            m_flags = static_cast<std::uint8_t>((m_flags | kOpen) & ~kReopenPending);
            result = self->issueRead();
        }
        if (result != VO_EOK) {
            m_result = result;
            continue;
        }
        const VoIWaitable* again[3] = {&m_event, m_abortSignal, m_readAbortSignal};
        std::uint64_t n = 1;
        if (m_abortSignal) again[n++] = m_abortSignal;
        if (m_readAbortSignal) again[n++] = m_readAbortSignal;
        if (voWaitForMultiple(again, n, VO_INFINITE, false, &index) == VO_EOK && index >= 1) {
            self->cancel();
            m_event.wait(VO_INFINITE);
        }
        collect();
    }
    m_flags &= static_cast<std::uint8_t>(~kRetrying);
    ++m_operationCounter;
    m_readAbortSignal = nullptr;
    return VO_EOK;
}

VOerrno VoFileReader::close() {
    if (!isOpen()) return VO_EPERM;
    closeFile();
    m_event.raise();
    m_readAbortSignal = nullptr;
    m_flags &= static_cast<std::uint8_t>(~(kOpen | kReopenPending));
    return VO_EOK;
}

VOerrno VoFileReader::cancel() {
    if (!isOpen()) return VO_EPERM;
    m_cancelSignal.raise();
    CancelIo(m_file);
    return VO_EOK;
}

VOerrno VoFileReader::cache(VoFileCachePriority, std::uint64_t, std::uint32_t) {
    VoFileCacheManager::getSingleton();
    return VO_EOK;
}

}  // namespace vorn
