#include "core/storage/VoFileStreamDeviceBasic.h"

#include <cstring>
#include <new>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/storage/VoFileCacheManager.h"
#include "core/storage/VoFileReader.h"
#include "core/storage/VoFileWriter.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {

using namespace Tovrash;

namespace {

constexpr std::uint32_t kRetryIntervalMs = 20;
constexpr std::uint32_t kWriterAttributes = VoFileWriter::OpenAttributes::setEndBeforeWrite;

std::uint64_t sizeOf(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool isDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

bool isDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Whether the folder holds anything besides "." and "..".
bool holdsEntries(const char* folder) {
    VoStringStatic<262u> search(folder);
    search.append(voStrEndsWith(folder, "\\") ? "*" : "\\*");
    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA(search.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool any = false;
    do {
        any = !isDots(entry.cFileName);
    } while (!any && FindNextFileA(find, &entry));
    FindClose(find);
    return any;
}

// Makes every missing folder above the file named by `full`; VO_EIO when
// one cannot be made.
VOerrno makeParents(const char* full) {
    VoStringStatic<260u> prefix;
    const std::size_t length = std::strlen(full);
    for (std::size_t i = 1; i < length; ++i) {
        if (full[i] != '\\') continue;
        if (full[i - 1] == '\\' || full[i - 1] == ':') continue;  // the root of a drive or a doubled separator
        char part[260];
        if (i >= sizeof part) return VO_EIO;
        std::memcpy(part, full, i);
        part[i] = 0;
        const DWORD attributes = GetFileAttributesA(part);
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            if (isDirectory(attributes)) continue;
            return VO_EIO;  // a file stands where a folder must go
        }
        if (!CreateDirectoryA(part, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return VO_EIO;
    }
    return VO_EOK;
}

}  // namespace

VoFileStreamDeviceBasic::VoFileStreamDeviceBasic(const char* root, std::uint32_t blockSize,
                                                 std::uint32_t maxOpenFiles, VoIAllocPool& pool,
                                                 VoFileErrorHandler& handler)
    : m_blockSize(blockSize),
      m_maxOpenFiles(maxOpenFiles),
      m_handler(handler),
      m_pool(pool),
      m_granulesPerBlock(blockSize / 0x10000),
      m_freeHandles(pool),
      m_openFiles(pool) {
    if (root && *root) {
        char full[260];
        const DWORD length = GetFullPathNameA(root, sizeof full, full, nullptr);
        if (length == 0 || length >= sizeof full) return;  // every open fails with VO_EMFILE
        m_root = full;
    }
    m_bufferAlignment = 4;
    m_granularity = 0x8000;
    m_granulesPerBlock = blockSize / 0x8000;
    if (m_freeHandles.reserve(maxOpenFiles) != VO_EOK || m_openFiles.resize(maxOpenFiles, nullptr) != VO_EOK) {
        voErrnoSilent(VO_ENOMEM);
        m_openFiles.clear();
        return;
    }
    for (std::uint32_t handle = 0; handle < maxOpenFiles; ++handle) m_freeHandles.pushBack(handle);
}

VoFileStreamDeviceBasic::~VoFileStreamDeviceBasic() {
    if (m_outstanding) wait(VO_INFINITE);
    for (OpenFile*& file : m_openFiles) {
        if (!file) continue;
        if (file->type == OpenFile::writer) static_cast<VoFileWriter*>(file->file)->close(0);
        destroy(file);
        file = nullptr;
    }
}

bool VoFileStreamDeviceBasic::fullPath(const char* path, Path& out) const {
    out = m_root;
    if (!out.append(path ? path : "")) return false;
    for (char* c = out.getBuffer(); *c; ++c)
        if (*c == '/') *c = '\\';
    return true;
}

VoFileStreamDeviceBasic::OpenFile* VoFileStreamDeviceBasic::find(std::uint32_t handle) const {
    return handle < m_openFiles.size() ? m_openFiles[handle] : nullptr;
}

void VoFileStreamDeviceBasic::destroy(OpenFile* file) {
    if (file->type == OpenFile::writer) {
        auto* writer = static_cast<VoFileWriter*>(file->file);
        writer->~VoFileWriter();
        m_pool.deallocate(writer);
    } else {
        auto* reader = static_cast<VoFileReader*>(file->file);
        reader->~VoFileReader();
        m_pool.deallocate(reader);
    }
    file->~OpenFile();
    m_pool.deallocate(file);
}

VOerrno VoFileStreamDeviceBasic::exists(const char* path, std::uint32_t) {
    Path full;
    if (!fullPath(path, full)) return VO_ENOENT;
    return GetFileAttributesA(full.c_str()) == INVALID_FILE_ATTRIBUTES ? VO_ENOENT : VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::getFileFlags(const char* path, std::uint32_t& flags, std::uint32_t) {
    flags = 0;
    Path full;
    if (!fullPath(path, full)) return VO_ENOENT;
    const DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return VO_ENOENT;
    if (attributes & FILE_ATTRIBUTE_READONLY) flags |= 1;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::getInfo(const char* path, std::uint64_t& size, std::uint64_t& storedSize,
                                         std::uint32_t& blockCount, bool& transformed, std::uint32_t) {
    size = storedSize = 0;
    blockCount = 0;
    transformed = false;
    Path full;
    if (!fullPath(path, full)) return VO_ENOENT;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &data)) return VO_ENOENT;
    if (isDirectory(data.dwFileAttributes)) return VO_EOK;  // a folder has no bytes
    size = storedSize = sizeOf(data);
    if (m_blockSize) {
        const std::uint64_t blocks = size / m_blockSize + (size % m_blockSize ? 1 : 0);
        blockCount = blocks > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(blocks);
    }
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::dir(const char* path, VoStorageDirectory& directory, std::uint32_t) {
    Path full;
    full = m_root;
    if (!full.append(path ? path : "")) return voErrnoSilent(VO_ENAMETOOLONG);
    Path folder;
    const char* slash = std::strrchr(full.c_str(), '/');
    const char* pattern = full.c_str();
    if (slash) {
        const std::size_t length = static_cast<std::size_t>(slash - full.c_str());
        std::memcpy(folder.getBuffer(), full.c_str(), length);
        folder.getBuffer()[length] = 0;
        pattern = slash + 1;
    } else if (!m_root.isEmpty()) {
        // The root's own separators: the pattern starts after the root.
        folder = m_root;
        pattern = full.c_str() + std::strlen(m_root.c_str());
    }
    if (!*pattern) pattern = "*";
    for (char* c = folder.getBuffer(); *c; ++c)
        if (*c == '/') *c = '\\';
    // An empty folder part means the current folder, as for open.
    VoStringStatic<262u> search(folder.c_str());
    if (!folder.isEmpty()) search.append(voStrEndsWith(folder.c_str(), "\\") ? "*" : "\\*");
    else search = "*";

    WIN32_FIND_DATAA entry{};
    HANDLE find = FindFirstFileA(search.c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return VO_ENOENT;
        return voErrnoPlatform(error);
    }
    VOerrno added = VO_EOK;
    do {
        if (!voStrWildCmp(pattern, entry.cFileName)) continue;
        if (isDirectory(entry.dwFileAttributes)) {
            if (!isDots(entry.cFileName)) added = directory.addPath(directory.m_directories, entry.cFileName);
        } else {
            added = directory.addPath(directory.m_files, entry.cFileName);
        }
    } while (added == VO_EOK && FindNextFileA(find, &entry));
    const DWORD last = GetLastError();
    if (added == VO_EOK && last != ERROR_NO_MORE_FILES) {
        FindClose(find);
        return voErrnoPlatform(last);
    }
    if (!FindClose(find)) return voErrnoPlatform(GetLastError());
    if (added != VO_EOK) return added;
    return directory.isEmpty() ? VO_ENOENT : VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::getReadInfo(const char*, std::uint32_t, std::uint32_t, std::uint32_t,
                                             VoFileStreamBufferedData::State& state, std::uint64_t& seekDistance,
                                             bool& forward, bool& aligned, std::uint32_t) {
    state = VoFileStreamBufferedData::notBuffered;
    seekDistance = 0;
    forward = false;
    aligned = true;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::open(const char* path, VoFileStreamOpen::Flags flags, std::uint32_t& handle,
                                      std::uint32_t) {
    handle = kNoHandle;
    if (!path) return VO_EINVAL;
    const bool forWrite = flags == VoFileStreamOpen::forWrite;
    Path full;
    if (!fullPath(path, full)) return voErrnoSilent(VO_ENAMETOOLONG);
    VoCriticalSectionLock hold(m_lock);
    std::uint64_t total = 0;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExA(full.c_str(), GetFileExInfoStandard, &data)) {
        if (isDirectory(data.dwFileAttributes)) return VO_EISDIR;
        if (forWrite && (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) return VO_EROFS;
        if (!forWrite) total = sizeOf(data);
    } else if (forWrite) {
        // The folders above the file itself, wherever the root puts it.
        if (VOerrno made = makeParents(full.c_str())) return made;
    } else {
        return VO_ENOENT;
    }
    for (const OpenFile* file : m_openFiles) {
        if (!file || std::strcmp(file->path.c_str(), path) != 0) continue;
        if (forWrite || file->type == OpenFile::writer) return VO_EACCES;
    }
    if (m_freeHandles.empty()) return VO_EMFILE;

    void* fileMemory = m_pool.allocate(forWrite ? sizeof(VoFileWriter) : sizeof(VoFileReader), 16);
    void* recordMemory = fileMemory ? m_pool.allocate(sizeof(OpenFile), alignof(OpenFile)) : nullptr;
    if (!recordMemory) {
        if (fileMemory) m_pool.deallocate(fileMemory);
        return voErrnoSilent(VO_ENOMEM);
    }
    OpenFile* record = new (recordMemory) OpenFile{nullptr, forWrite ? OpenFile::writer : OpenFile::reader, total,
                                                   Path(path)};
    VOerrno opened;
    if (forWrite) {
        auto* writer = new (fileMemory) VoFileWriter(m_handler, kRetryIntervalMs);
        record->file = writer;
        opened = writer->open(full.c_str(), kWriterAttributes);
    } else {
        auto* reader = new (fileMemory) VoFileReader(m_handler, kRetryIntervalMs);
        record->file = reader;
        opened = reader->open(full.c_str(), 0);
        // The size of what was opened, should the file have changed since.
        if (opened == VO_EOK) reader->getOpenFileSize(&record->total);
    }
    if (opened != VO_EOK) {
        destroy(record);
        return opened == VO_ENOENT ? opened : voErrnoSilent(opened);
    }
    handle = m_freeHandles.back();
    m_freeHandles.popBack();
    m_openFiles[handle] = record;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::read(std::uint32_t handle, std::uint8_t* destination, std::uint32_t capacity,
                                      VoFileStreamBuffer::Type, std::uint32_t firstBlock, std::uint32_t blockCount,
                                      std::uint32_t& bufferTag, std::uint32_t& dataOffset, std::uint32_t& dataSize,
                                      const VoSignal& cancel, std::uint32_t) {
    if (reinterpret_cast<std::uintptr_t>(destination) % 4 != 0) return VO_EINVAL;
    bufferTag = kNoTag;
    dataOffset = 0;
    VoCriticalSectionLock hold(m_lock);
    if (m_outstanding && poll() != VO_EOK) return VO_EBUSY;
    OpenFile* file = find(handle);
    if (!file) return VO_EINVAL;
    if (file->type != OpenFile::reader) return VO_EPERM;
    // Offsets in 64 bits: files pass 4 GiB.
    const std::uint64_t start = static_cast<std::uint64_t>(firstBlock) * m_blockSize;
    if (start >= file->total || blockCount == 0) return VO_ERANGE;
    std::uint64_t wanted = static_cast<std::uint64_t>(blockCount) * m_blockSize;
    if (wanted > file->total - start) wanted = file->total - start;
    if (wanted > capacity) return VO_EINVAL;  // the destination cannot hold the blocks
    dataSize = static_cast<std::uint32_t>(wanted);
    // Whole granules where the destination has room for them.
    std::uint64_t length = (wanted + m_granularity - 1) / m_granularity * m_granularity;
    if (length > capacity) length = wanted;
    m_outstanding = file;
    m_expectedBytes = dataSize;
    m_transferred = 0;
    auto* reader = static_cast<VoFileReader*>(file->file);
    const VOerrno started =
        reader->read(destination, start, static_cast<std::uint32_t>(length), &m_transferred, &cancel);
    if (started != VO_EOK) {
        m_outstanding = nullptr;
        return started;
    }
    return VO_EINPROGRESS;
}

VOerrno VoFileStreamDeviceBasic::write(std::uint32_t handle, std::uint8_t* data, std::uint32_t size, std::uint32_t) {
    if (reinterpret_cast<std::uintptr_t>(data) % 4 != 0) return VO_EINVAL;
    VoCriticalSectionLock hold(m_lock);
    if (m_outstanding && poll() != VO_EOK) return VO_EBUSY;
    OpenFile* file = find(handle);
    if (!file) return VO_EINVAL;
    if (file->type != OpenFile::writer) return VO_EPERM;
    // Only the last write of a file may be short.
    if (file->total % m_granularity != 0) return VO_EPERM;
    m_outstanding = file;
    m_expectedBytes = size;
    m_transferred = 0;
    auto* writer = static_cast<VoFileWriter*>(file->file);
    const VOerrno started = writer->write(data, file->total, size, &m_transferred);
    if (started != VO_EOK) {
        m_outstanding = nullptr;
        return started;
    }
    file->total += size;
    return VO_EINPROGRESS;
}

VOerrno VoFileStreamDeviceBasic::wait(std::uint32_t timeoutMs) {
    VoCriticalSectionLock hold(m_lock);
    if (!m_outstanding) return VO_EOK;
    OpenFile* file = m_outstanding;
    VOerrno result;
    if (file->type == OpenFile::writer) {
        auto* writer = static_cast<VoFileWriter*>(file->file);
        result = writer->wait(timeoutMs);
        if (result == VO_EOK) result = writer->getResult();
    } else {
        auto* reader = static_cast<VoFileReader*>(file->file);
        result = reader->wait(timeoutMs);
        if (result == VO_EOK) result = reader->getResult();
    }
    if (result == VO_ETIMEDOUT) return VO_EINPROGRESS;
    // A file cut short since it was opened delivers less than asked for.
    if (result == VO_EOK && m_transferred < m_expectedBytes) result = VO_EIO;
    if (result != VO_EOK && file->type == OpenFile::writer) file->total -= m_expectedBytes;
    m_outstanding = nullptr;
    return result;
}

VOerrno VoFileStreamDeviceBasic::close(std::uint32_t handle, std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    if (m_outstanding && poll() != VO_EOK) return VO_EBUSY;
    OpenFile* file = find(handle);
    if (!file) return VO_EINVAL;
    VOerrno result = VO_EOK;
    // The file ends where the writes ended.
    if (file->type == OpenFile::writer) result = static_cast<VoFileWriter*>(file->file)->close(file->total);
    destroy(file);
    m_openFiles[handle] = nullptr;
    m_freeHandles.pushBack(handle);  // room was reserved for every handle
    return result;
}

VOerrno VoFileStreamDeviceBasic::rm(const char* path, std::uint32_t) {
    Path full;
    if (!fullPath(path, full)) return voErrnoSilent(VO_ENAMETOOLONG);
    VoCriticalSectionLock hold(m_lock);
    if (m_outstanding && poll() != VO_EOK) return VO_EBUSY;
    const DWORD attributes = GetFileAttributesA(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return VO_ENOENT;
    if (!isDirectory(attributes)) return DeleteFileA(full.c_str()) ? VO_EOK : VO_EIO;
    // This system's RemoveDirectoryA takes the contents with it: only an
    // empty folder may go.
    if (holdsEntries(full.c_str())) return VO_ENOTEMPTY;
    if (RemoveDirectoryA(full.c_str())) return VO_EOK;
    return GetLastError() == ERROR_DIR_NOT_EMPTY ? VO_ENOTEMPTY : VO_EIO;
}

VOerrno VoFileStreamDeviceBasic::getTransformedBlockInfo(std::uint32_t handle, std::uint32_t,
                                                         std::uint32_t& storedSize,
                                                         VoFileTransformationTypes::TransformationTypes& type,
                                                         std::uint32_t) {
    VoCriticalSectionLock hold(m_lock);
    const OpenFile* file = find(handle);
    if (!file) return VO_EINVAL;
    if (file->type == OpenFile::writer) return VO_EPERM;
    storedSize = m_blockSize;
    type = VoFileTransformationTypes::none;
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::setTransformedBlockInfo(std::uint32_t, std::uint32_t, std::uint32_t,
                                                         VoFileTransformationTypes::TransformationTypes,
                                                         std::uint32_t) {
    return VO_ENOSYS;
}

VOerrno VoFileStreamDeviceBasic::startTransform(std::uint32_t, std::uint8_t*, std::uint32_t, const std::uint8_t*,
                                                std::uint32_t, std::uint32_t, std::uint32_t) {
    return VO_ENOSYS;
}

VOerrno VoFileStreamDeviceBasic::endTransform(std::uint32_t, std::uint32_t& producedSize, std::uint32_t) {
    producedSize = 0;
    return VO_ENOSYS;
}

VOerrno VoFileStreamDeviceBasic::cache(VoFileCachePriority, const char* path, bool, std::uint32_t) {
    Path full;
    fullPath(path, full);
    VoFileCacheManager::getSingleton();
    return VO_EOK;
}

VOerrno VoFileStreamDeviceBasic::cache(VoFileCachePriority priority, const char** paths, int count, bool flag,
                                       std::uint32_t tag) {
    for (int i = 0; paths && i < count; ++i) cache(priority, paths[i], flag, tag);
    return VO_EOK;
}

}  // namespace vorn
