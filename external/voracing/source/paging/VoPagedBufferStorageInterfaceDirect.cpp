#include "paging/VoPagedBufferStorageInterfaceDirect.h"

#include <cstring>

#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"
#include "core/kernel/VoString.h"

namespace vorn {

using namespace Tovrash;

VoPagedBufferStorageInterfaceDirect::VoPagedBufferStorageInterfaceDirect(const char* fileName, bool enabled)
    : m_enabled(enabled), m_file(INVALID_HANDLE_VALUE) {
    voStrCopy(m_fileName, fileName ? fileName : "", kNameCapacity);
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    m_granularity = info.dwPageSize;
    m_pageAlignment = info.dwPageSize;
    for (OVERLAPPED& overlapped : m_overlapped) {
        std::memset(&overlapped, 0, sizeof overlapped);
        overlapped.hEvent = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    }
    if (!m_enabled) return;
    m_file = CreateFileA(m_fileName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED | FILE_FLAG_NO_BUFFERING, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        fail(VO_EIO);
        return;
    }
    m_opened = true;
}

VoPagedBufferStorageInterfaceDirect::~VoPagedBufferStorageInterfaceDirect() {
    closeAndDelete();
    for (OVERLAPPED& overlapped : m_overlapped)
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
}

VOerrno VoPagedBufferStorageInterfaceDirect::fail(VOerrno code) {
    m_enabled = false;
    return voErrnoSilent(code);
}

// Requests still running would write into a closed file or freed memory.
void VoPagedBufferStorageInterfaceDirect::drain() {
    for (unsigned int page = 0; page < kPages; ++page)
        if (m_paging[page] && m_overlapped[page].hEvent) WaitForSingleObject(m_overlapped[page].hEvent, INFINITE);
}

VOerrno VoPagedBufferStorageInterfaceDirect::closeAndDelete() {
    if (m_file == INVALID_HANDLE_VALUE) return VO_EOK;
    drain();
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    // Only the file this storage opened: a storage that never opened one
    // must not delete whatever else carries the name.
    if (!m_opened) return VO_EOK;
    m_opened = false;
    return DeleteFileA(m_fileName) ? VO_EOK : voErrnoSilent(VO_EIO);
}

VOerrno VoPagedBufferStorageInterfaceDirect::transfer(unsigned int page, unsigned long streamPos,
                                                      unsigned char* memory, bool write) {
    if (!m_enabled) return VO_EOK;
    if (page >= kPages || streamPos >= m_totalSize) return voErrnoSilent(VO_ERANGE);
    if (m_file == INVALID_HANDLE_VALUE) return fail(VO_EIO);
    OVERLAPPED& overlapped = m_overlapped[page];
    if (WaitForSingleObject(overlapped.hEvent, 0) != WAIT_OBJECT_0) WaitForSingleObject(overlapped.hEvent, INFINITE);
    if (!ResetEvent(overlapped.hEvent)) return fail(VO_EPERM);
    overlapped.Internal = 0;
    overlapped.InternalHigh = 0;
    overlapped.Offset = static_cast<DWORD>(streamPos & 0xFFFFFFFFu);
    overlapped.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(streamPos) >> 32);
    const DWORD size = static_cast<DWORD>(m_pageSize);
    const BOOL done = write ? WriteFile(m_file, memory, size, nullptr, &overlapped)
                            : ReadFile(m_file, memory, size, nullptr, &overlapped);
    if (!done && GetLastError() != ERROR_IO_PENDING) {
        // Nothing runs: the slot must not look busy to the next request.
        SetEvent(overlapped.hEvent);
        return fail(VO_EIO);
    }
    m_paging[page] = true;
    return VO_EOK;
}

VOerrno VoPagedBufferStorageInterfaceDirect::read(unsigned int page, unsigned long streamPos, unsigned char* memory) {
    return transfer(page, streamPos, memory, false);
}

VOerrno VoPagedBufferStorageInterfaceDirect::write(unsigned int page, unsigned long streamPos,
                                                   const unsigned char* memory) {
    return transfer(page, streamPos, const_cast<unsigned char*>(memory), true);
}

VOerrno VoPagedBufferStorageInterfaceDirect::wait(unsigned int page, unsigned int timeoutMs) {
    if (!m_enabled) return VO_EOK;
    if (page >= kPages) return voErrnoSilent(VO_ERANGE);
    OVERLAPPED& overlapped = m_overlapped[page];
    const DWORD waited = WaitForSingleObject(overlapped.hEvent, timeoutMs);
    if (waited == WAIT_TIMEOUT) return VO_EINPROGRESS;
    if (waited != WAIT_OBJECT_0) return fail(VO_EPERM);
    DWORD transferred = 0;
    if (!GetOverlappedResult(m_file, &overlapped, &transferred, FALSE) || transferred != m_pageSize)
        return fail(VO_EIO);
    return VO_EOK;
}

VOerrno VoPagedBufferStorageInterfaceDirect::reset(unsigned int page) {
    if (page >= kPages) return m_enabled ? voErrnoSilent(VO_ERANGE) : VO_EOK;
    if (!m_enabled) {
        // Disabled with a request in flight: it still owns the page memory.
        if (m_paging[page]) WaitForSingleObject(m_overlapped[page].hEvent, INFINITE);
        m_paging[page] = false;
        return VO_EOK;
    }
    VOerrno result = VO_EOK;
    if (m_paging[page]) {
        result = poll(page);
        if (result == VO_EINPROGRESS) result = wait(page, INFINITE);
        m_paging[page] = false;
    }
    return result;
}

VOerrno VoPagedBufferStorageInterfaceDirect::setPageInfo(unsigned long pageSize, unsigned long totalSize) {
    VoPagedBufferStorageInterface::setPageInfo(pageSize, totalSize);
    if (!m_enabled || m_file == INVALID_HANDLE_VALUE) return VO_EOK;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<long long>(totalSize);
    if (!SetFilePointerEx(m_file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(m_file)) return fail(VO_EIO);
    return VO_EOK;
}

}  // namespace vorn
