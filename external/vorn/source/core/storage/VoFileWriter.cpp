#include "core/storage/VoFileWriter.h"

#include <cstring>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/storage/VoFileReader.h"

namespace vorn {

using namespace Tovrash;

namespace {

VOerrno lastFailure() {
    const VOerrno result = voFileErrnoFromWin32(GetLastError(), false);
    return result == VO_EOK ? VO_EIO : result;
}

// Opens the file again, moves its end to `size` and closes it.
VOerrno setFinalSize(const char* path, std::uint64_t size) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return lastFailure();
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(size);
    VOerrno result = VO_EOK;
    if (!SetFilePointerEx(file, distance, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) result = lastFailure();
    CloseHandle(file);
    return result;
}

}  // namespace

VoFileWriter::VoFileWriter(VoFileErrorHandler& handler, std::uint32_t retryIntervalMs)
    : m_handler(handler), m_retryInterval(retryIntervalMs), m_file(INVALID_HANDLE_VALUE) {}

VoFileWriter::~VoFileWriter() {
    if (m_open) close(0);
}

std::uint32_t VoFileWriter::handlerSignals(const VoSignal* signals[2]) const {
    std::uint32_t count = 0;
    signals[count++] = &m_cancelSignal;
    if (m_abortSignal) signals[count++] = m_abortSignal;
    return count;
}

int VoFileWriter::askHandler(VOerrno result, VoFileErrorHandler::Operation::Type type) const {
    const VoSignal* signals[2];
    const std::uint32_t count = handlerSignals(signals);
    return m_handler.handleError(result, type, m_path.c_str(), static_cast<int>(m_operationCounter), signals, count);
}

VOerrno VoFileWriter::open(const char* path, std::uint32_t attributes) {
    if (m_open) return VO_EALREADY;
    if (!path) return VO_EINVAL;
    // The final size is set through the kept path: one cut to fit would
    // name another file.
    if (std::strlen(path) >= m_path.getCapacity()) return voErrnoSilent(VO_ENAMETOOLONG);
    m_path = path;
    m_attributes = attributes;
    m_event.raise();
    m_result = VO_EOK;
    VOerrno result;
    do {
        const DWORD disposition = m_retrying                                    ? OPEN_EXISTING
                                  : (attributes & OpenAttributes::keepContent) ? OPEN_ALWAYS
                                                                               : CREATE_ALWAYS;
        m_file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, disposition,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        result = m_file == INVALID_HANDLE_VALUE ? lastFailure() : VO_EOK;
        if (askHandler(result, VoFileErrorHandler::Operation::open) != 1) break;
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    } while (true);
    if (!m_retrying) {
        ++m_operationCounter;
        m_total = 0;
    }
    if (result != VO_EOK) {
        if (m_file != INVALID_HANDLE_VALUE) CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
        return result;
    }
    m_open = true;
    return VO_EOK;
}

VOerrno VoFileWriter::issueWrite() const {
    m_overlapped = OVERLAPPED{};
    m_overlapped.Offset = static_cast<DWORD>(m_offset);
    m_overlapped.OffsetHigh = static_cast<DWORD>(m_offset >> 32);
    m_overlapped.hEvent = m_event.getWaitableHandle();
    m_event.reset();
    if (WriteFile(m_file, m_data, m_size, nullptr, &m_overlapped)) return VO_EOK;
    if (GetLastError() == ERROR_IO_PENDING) return VO_EOK;
    m_event.raise();
    return lastFailure();
}

VOerrno VoFileWriter::write(const std::uint8_t* data, std::uint64_t offset, std::uint32_t size,
                            std::uint32_t* bytesWritten) {
    if (!m_open) return VO_EPERM;
    if (m_result == VO_EINPROGRESS) return VO_EALREADY;
    m_cancelSignal.reset();
    m_data = data;
    m_offset = offset;
    m_size = size;
    m_bytesWritten = bytesWritten;
    m_result = VO_EOK;
    if (m_event.reset() != VO_EOK) return VO_EACCES;
    if (m_attributes & OpenAttributes::setEndBeforeWrite) {
        VOerrno result;
        do {
            LARGE_INTEGER end{};
            end.QuadPart = static_cast<LONGLONG>(offset + size);
            result = VO_EOK;
            if (!SetFilePointerEx(m_file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file)) result = lastFailure();
        } while (askHandler(result, VoFileErrorHandler::Operation::write) == 1);
        if (result != VO_EOK) {
            m_event.raise();
            return result;
        }
    }
    const bool markedHere = !m_retrying;
    VOerrno result;
    bool first = true;
    do {
        if (!first) {
            m_retrying = true;
            Sleep(m_retryInterval);
        }
        first = false;
        result = issueWrite();
    } while (askHandler(result, VoFileErrorHandler::Operation::write) == 1);
    if (markedHere) m_retrying = false;
    if (result != VO_EOK) {
        m_event.raise();
        return result;
    }
    m_result = VO_EINPROGRESS;
    return VO_EOK;
}

void VoFileWriter::collect() const {
    DWORD transferred = 0;
    const BOOL done = GetOverlappedResult(m_file, &m_overlapped, &transferred, TRUE);
    VOerrno result = done ? VO_EOK : voFileErrnoFromWin32(GetLastError(), false);
    if (result == VO_EOK && transferred == 0) result = VO_EIO;
    if (m_bytesWritten) *m_bytesWritten = transferred;
    m_result = result;
    if (result == VO_EOK) m_total += transferred;
}

VOerrno VoFileWriter::wait(std::uint32_t timeoutMs) const {
    const VOerrno code = m_event.wait(timeoutMs);
    if (code != VO_EOK) return code == VO_ETIMEDOUT || code == VO_ECANCELED ? code : VO_EPERM;
    if (m_result != VO_EINPROGRESS) return VO_EOK;
    collect();
    while (askHandler(m_result, VoFileErrorHandler::Operation::writeResult) == 1) {
        m_retrying = true;
        Sleep(m_retryInterval);
        const VOerrno started = issueWrite();
        if (started != VO_EOK) {
            m_result = started;
            continue;
        }
        m_event.wait(VO_INFINITE);
        collect();
    }
    m_retrying = false;
    ++m_operationCounter;
    return VO_EOK;
}

VOerrno VoFileWriter::close(std::uint64_t finalSize) {
    if (!m_open) return VO_EPERM;
    if (m_result == VO_EINPROGRESS) {
        m_cancelSignal.raise();
        CancelIo(m_file);
        // A started transfer runs to its end here; the data must stay put until then.
        m_event.wait(VO_INFINITE);
        m_result = VO_ECANCELED;
    }
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    VOerrno result = VO_EOK;
    if (finalSize != 0) {
        do {
            result = setFinalSize(m_path.c_str(), finalSize);
        } while (askHandler(result, VoFileErrorHandler::Operation::open) == 1);
    }
    m_event.raise();
    m_open = false;
    return result;
}

}  // namespace vorn
