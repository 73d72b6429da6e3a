#include "core/storage/VoStorageDeviceFS.h"

#include <new>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "Tovrash/WinSysInfo.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {

using namespace Tovrash;
using fsdevice::Path;
using fsdevice::Transfer;

namespace {

// Win32 failures are reported as the translated last error.
constexpr fsdevice::Policy kPolicy{true, false, false};

// The completion rule; the code is also the call's result.
VOerrno end(VoStorageOpRef& op, VOerrno result, std::uint64_t bytes = 0) {
    if (op) op->complete(result, bytes);
    return result;
}

// What a whole transfer comes to: a failure as the translated last error, a
// short one as a fault of the medium.
VOerrno transferResult(Transfer transfer, DWORD lastError) {
    switch (transfer) {
        case Transfer::Done: return VO_EOK;
        case Transfer::Failed: return kPolicy.failure(lastError);
        case Transfer::Short: break;
    }
    return voErrnoSilent(VO_EIO);
}

std::uint64_t sizeOf(const LARGE_INTEGER& size) { return static_cast<std::uint64_t>(size.QuadPart); }

HANDLE openForReading(const Path& full) {
    return CreateFileA(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

VoStorageDeviceFS::VoStorageDeviceFS(const VoStorageDeviceParamsFS& params, VOerrno&)
    : m_pool(params.pool), m_handles(*params.pool) {
    const char* path = params.rootPath ? params.rootPath : "";
    if (!params.absolute) {
        char current[260];
        const DWORD length = GetCurrentDirectoryA(sizeof current, current);
        if (length >= 1 && length <= 259) {
            m_root = current;
            const char last = current[length - 1];
            if (last != '/' && last != '\\') m_root.append("\\");
        }
        while (*path == '/') ++path;
    }
    m_root.append(path);
    for (char* c = m_root.getBuffer(); *c; ++c)
        if (*c == '\\') *c = '/';
    const std::uint32_t length = m_root.getLength();
    if (length == 0 || m_root.c_str()[length - 1] != '/') m_root.append("/");
}

VoStorageDeviceFS::~VoStorageDeviceFS() {
    VoStorageOpRef op;
    HANDLE handle;
    while (m_handles.takeFirst(op, handle)) CloseHandle(handle);
}

VOerrno VoStorageDeviceFS::fullPath(const char* path, Path& out, VoStorageOpRef& op) {
    if (VOerrno result = fsdevice::joinPath(m_root.c_str(), path, out)) return end(op, result);
    fsdevice::toBackslashes(out);
    return VO_EOK;
}

VOerrno VoStorageDeviceFS::keep(VoStorageOpRef& op, HANDLE handle) {
    if (VOerrno result = m_handles.enter(op, handle)) {
        CloseHandle(handle);
        return result;
    }
    return VO_EOK;
}

VOerrno VoStorageDeviceFS::cancel(VoStorageOpRef& op, std::uint32_t) {
    HANDLE handle;
    if (m_handles.take(op.get(), handle)) {
        CloseHandle(handle);
        end(op, VO_ECANCELED);
    }
    return VO_EOK;
}

VOerrno VoStorageDeviceFS::cancelAll(std::uint32_t) {
    VoStorageOpRef op;
    HANDLE handle;
    while (m_handles.takeFirst(op, handle)) {
        CloseHandle(handle);
        end(op, VO_ECANCELED);
    }
    return VO_EOK;
}

VOerrno VoStorageDeviceFS::updatePriority(VoStorageOpRef&, VoFilePriority::Priority) {
    return voErrnoSilent(VO_ENODEV);
}

VOerrno VoStorageDeviceFS::dir(const char* path, VoStorageDirectory& directory, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    // The listing splits root + path as written, separators and all.
    if (VOerrno result = fsdevice::joinPath(m_root.c_str(), path, full)) return end(op, result);
    return end(op, fsdevice::listFolder(full.c_str(), directory, kPolicy));
}

VOerrno VoStorageDeviceFS::mkdir(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    if (CreateDirectoryA(full.c_str(), nullptr)) return end(op, VO_EOK);
    const DWORD lastError = GetLastError();
    if (lastError == ERROR_PATH_NOT_FOUND) return end(op, voErrnoSilent(VO_ENOENT));
    if (lastError == ERROR_ALREADY_EXISTS) return end(op, voErrnoSilent(VO_EEXIST));
    return end(op, kPolicy.failure(lastError));
}

VOerrno VoStorageDeviceFS::freeSpace(const char* path, std::uint64_t& bytes, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExA(full.c_str(), &available, nullptr, nullptr))
        return end(op, kPolicy.failure(GetLastError()));
    bytes = available.QuadPart;
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFS::exists(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    return end(op, GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES ? VO_ENOENT : VO_EOK);
}

VOerrno VoStorageDeviceFS::transferFrom(HANDLE handle, VoBuffer& buffer, std::uint64_t position, std::uint64_t size,
                                        std::uint64_t length, bool continued, bool close, VoStorageOpRef& op) {
    // In 64 bits, and nothing past the end: size - position would wrap.
    if (position > size) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_ERANGE));
    }
    const std::uint64_t remaining = size - position;
    const std::uint64_t toRead = length < remaining ? length : remaining;
    // A first read reports more to come only when the file holds more; a
    // continued one also when it took exactly what was left.
    const VOerrno result = (continued ? length <= remaining : length < remaining) ? VO_EFBIG : VO_EOK;
    if (toRead > 0 && !buffer.data) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EINVAL));
    }
    DWORD lastError = 0;
    if (VOerrno failed = transferResult(fsdevice::readAll(handle, buffer.data, toRead, lastError), lastError)) {
        CloseHandle(handle);
        return end(op, failed);
    }
    if (close || (!continued && toRead == remaining)) {
        CloseHandle(handle);
    } else if (VOerrno kept = keep(op, handle)) {
        return end(op, kept);
    }
    return end(op, result, toRead);
}

VOerrno VoStorageDeviceFS::read(const char* path, VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                VoFilePriority::Priority, bool close, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    HANDLE handle = openForReading(full);
    if (handle == INVALID_HANDLE_VALUE) return end(op, kPolicy.failure(GetLastError()));
    if (length == 0 || length > buffer.size) length = buffer.size;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EIO));
    }
    if (offset != 0 && offset <= sizeOf(size) && !fsdevice::seekFromStart(handle, offset)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EIO));
    }
    return transferFrom(handle, buffer, offset, sizeOf(size), length, false, close, op);
}

VOerrno VoStorageDeviceFS::readNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t, std::uint64_t length,
                                    bool close, bool, VoStorageOpRef& op, std::uint32_t) {
    HANDLE handle;
    if (!m_handles.take(previous.get(), handle)) return end(op, voErrnoSilent(VO_EIO));
    if (length == 0 || length > buffer.size) length = buffer.size;
    LARGE_INTEGER size{};
    LARGE_INTEGER position{};
    LARGE_INTEGER zero{};
    if (!GetFileSizeEx(handle, &size) || !SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EIO));
    }
    return transferFrom(handle, buffer, sizeOf(position), sizeOf(size), length, true, close, op);
}

VOerrno VoStorageDeviceFS::allocRead(const char* path, VoIAllocPool& pool, std::uint64_t alignment, std::uint32_t,
                                     VoBuffer& buffer, std::uint64_t offset, std::uint64_t length,
                                     VoFilePriority::Priority, std::uint64_t extra, VoStorageOpRef& op,
                                     std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    HANDLE handle = openForReading(full);
    if (handle == INVALID_HANDLE_VALUE) return end(op, kPolicy.failure(GetLastError()));
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EIO));
    }
    // Nothing past the end, and no block size that wraps.
    if (offset > sizeOf(size)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_ERANGE));
    }
    std::uint64_t toRead = sizeOf(size) - offset;
    if (length != 0 && length < toRead) toRead = length;
    if (extra > SIZE_MAX - toRead) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_ERANGE));
    }
    const std::uint64_t total = toRead + extra;
    void* block = pool.allocate(static_cast<std::size_t>(total ? total : 1), static_cast<std::size_t>(alignment));
    if (!block) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_ENOMEM));
    }
    buffer.data = static_cast<std::uint8_t*>(block);
    buffer.size = total;
    if (offset != 0 && !fsdevice::seekFromStart(handle, offset)) {
        pool.deallocate(block);
        buffer.data = nullptr;
        buffer.size = 0;
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EIO));
    }
    DWORD lastError = 0;
    const Transfer transfer = fsdevice::readAll(handle, buffer.data, toRead, lastError);
    CloseHandle(handle);
    // A failed read leaves the block in the caller's buffer for the caller.
    if (VOerrno failed = transferResult(transfer, lastError)) return end(op, failed);
    return end(op, VO_EOK, toRead);
}

namespace {

// Never past the caller's bytes.
bool writable(const VoBuffer& buffer, std::uint64_t length) {
    return length <= buffer.size && (length == 0 || buffer.data);
}

}  // namespace

VOerrno VoStorageDeviceFS::writeOn(HANDLE handle, VoBuffer& buffer, std::uint64_t length, bool close,
                                   VoStorageOpRef& op) {
    DWORD lastError = 0;
    if (VOerrno failed = transferResult(fsdevice::writeAll(handle, buffer.data, length, lastError), lastError)) {
        CloseHandle(handle);
        return end(op, failed);
    }
    if (close) {
        CloseHandle(handle);
    } else if (VOerrno kept = keep(op, handle)) {
        return end(op, kept);
    }
    return end(op, VO_EOK, length);
}

VOerrno VoStorageDeviceFS::write(const char* path, VoBuffer& buffer, std::uint64_t length, VoFilePriority::Priority,
                                 bool close, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    // Checked before the file is truncated.
    if (!writable(buffer, length)) return end(op, voErrnoSilent(VO_EINVAL));
    HANDLE handle = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return end(op, kPolicy.failure(GetLastError()));
    return writeOn(handle, buffer, length, close, op);
}

VOerrno VoStorageDeviceFS::writeNext(VoStorageOpRef& previous, VoBuffer& buffer, std::uint64_t length, bool close,
                                     VoStorageOpRef& op, std::uint32_t) {
    HANDLE handle;
    if (!m_handles.take(previous.get(), handle)) return end(op, voErrnoSilent(VO_EIO));
    if (!writable(buffer, length)) {
        CloseHandle(handle);
        return end(op, voErrnoSilent(VO_EINVAL));
    }
    return writeOn(handle, buffer, length, close, op);
}

VOerrno VoStorageDeviceFS::resize(const char* path, std::uint64_t size, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    HANDLE handle = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD lastError = GetLastError();
        return end(op, lastError == 0 ? VO_ENOENT : kPolicy.failure(lastError));
    }
    LARGE_INTEGER target{};
    target.QuadPart = static_cast<std::int64_t>(size);
    VOerrno result = VO_EOK;
    if (size > static_cast<std::uint64_t>(INT64_MAX)) {
        result = voErrnoSilent(VO_EFBIG);
    } else if (!SetFilePointerEx(handle, target, nullptr, FILE_BEGIN) || !SetEndOfFile(handle)) {
        result = kPolicy.failure(GetLastError());
    }
    CloseHandle(handle);
    return end(op, result);
}

VOerrno VoStorageDeviceFS::rm(const char* path, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fsdevice::joinPath(m_root.c_str(), path, full)) return end(op, result);
    return end(op, fsdevice::removeMatching(*m_pool, m_root.c_str(), path, kPolicy));
}

VOerrno VoStorageDeviceFS::open(const char* path, bool, VoFilePriority::Priority, VoStorageOpRef& op,
                                std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    HANDLE handle = openForReading(full);
    if (handle == INVALID_HANDLE_VALUE) return end(op, kPolicy.failure(GetLastError()));
    if (VOerrno kept = keep(op, handle)) return end(op, kept);
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFS::close(VoStorageOpRef& target, VoStorageOpRef& op, std::uint32_t) {
    HANDLE handle;
    if (!m_handles.take(target.get(), handle)) return end(op, voErrnoSilent(VO_EIO));
    CloseHandle(handle);
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFS::getFileSize(const char* path, std::uint64_t& size1, std::uint64_t& size2,
                                       std::uint64_t& size3, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(full.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD lastError = GetLastError();
        if (lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND) return end(op, VO_ENOENT);
        return end(op, kPolicy.failure(lastError));
    }
    if (!FindClose(search)) return end(op, kPolicy.failure(GetLastError()));
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return end(op, voErrnoSilent(VO_EISDIR));
    size1 = size2 = size3 = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFS::getFileFlags(const char* path, std::uint32_t& flags, VoStorageOpRef& op, std::uint32_t) {
    flags = 0;
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    const DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return end(op, VO_ENOENT);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return end(op, voErrnoSilent(VO_EISDIR));
    if (attributes & FILE_ATTRIBUTE_READONLY) flags |= 1;
    return end(op, VO_EOK);
}

VOerrno VoStorageDeviceFS::setFileFlags(const char* path, std::uint32_t flags, VoStorageOpRef& op, std::uint32_t) {
    Path full;
    if (VOerrno result = fullPath(path, full, op)) return result;
    if (SetFileAttributesA(full.c_str(), flags & FILE_ATTRIBUTE_READONLY)) return end(op, VO_EOK);
    const DWORD lastError = GetLastError();
    if (lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND) return end(op, VO_ENOENT);
    return end(op, kPolicy.failure(lastError));
}

VoStorageDevice* VoStorageDeviceFSStorageReg1145::deviceCreateImp(const VoStorageDeviceParams& params) {
    if (!params.pool) return nullptr;
    void* memory = params.pool->allocate(sizeof(VoStorageDeviceFS), 8);
    if (!memory) return nullptr;
    VOerrno err = VO_EOK;
    return new (memory) VoStorageDeviceFS(static_cast<const VoStorageDeviceParamsFS&>(params), err);
}

}  // namespace vorn
