#include "core/storage/VoStorageDeviceFSShared.h"

#include <cstring>

#include "Tovrash/FileApi.h"
#include "Tovrash/WinBase.h"
#include "Tovrash/WinError.h"
#include "core/storage/VoStorageDirectory.h"

namespace vorn {
namespace fsdevice {

using namespace Tovrash;

namespace {

constexpr std::uint64_t kChunk = 0xFFFFFFFFu;

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// Appends, or false when the text does not fit whole.
bool appendWhole(Path& path, const char* text) { return path.append(text); }

// The folder part (with "\\" separators), the name pattern ("*" when
// empty) and the search string of a full text.
struct Split {
    Path folder;
    Path pattern;
    Path search;
};

VOerrno splitFullText(const char* fullText, Split& split, const Policy& policy) {
    const char* last = nullptr;
    for (const char* c = fullText; *c; ++c)
        if (*c == '/' || (policy.backslashSeparates && *c == '\\')) last = c;
    const char* name = last ? last + 1 : fullText;
    const std::size_t folderLength = last ? static_cast<std::size_t>(last - fullText) : 0;
    // Both parts come from a text that fitted in 260 characters.
    std::memcpy(split.folder.getBuffer(), fullText, folderLength);
    split.folder.getBuffer()[folderLength] = 0;
    toBackslashes(split.folder);
    split.pattern = *name ? name : "*";
    split.search = split.folder;
    const std::uint32_t length = split.search.getLength();
    const bool endsWithSeparator = length > 0 && split.search.c_str()[length - 1] == '\\';
    if (!appendWhole(split.search, endsWithSeparator ? "*" : "\\*")) return voErrnoSilent(VO_ENAMETOOLONG);
    return VO_EOK;
}

bool isDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

bool isFolder(const WIN32_FIND_DATAA& data) { return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// "folder\\name", or false when it does not fit.
bool childPath(const Path& folder, const char* name, Path& out) {
    out = folder;
    const std::uint32_t length = out.getLength();
    if (length > 0 && out.c_str()[length - 1] != '\\' && !out.append("\\")) return false;
    return out.append(name);
}

}  // namespace

VOerrno Policy::failure(DWORD lastError) const {
    if (translate) {
        const VOerrno code = voErrnoPlatform(lastError);
        if (code != VO_EOK) return code;
    }
    return voErrnoSilent(VO_EIO);
}

// ---- locked pool ----------------------------------------------------------------------

void* LockedPool::allocate(std::size_t size, std::size_t alignment) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.allocate(size, alignment);
}
void* LockedPool::allocate(const char* file, int line, std::size_t size, std::size_t alignment) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.allocate(file, line, size, alignment);
}
VOerrno LockedPool::reallocDown(void* address, std::size_t newSize) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.reallocDown(address, newSize);
}
VOerrno LockedPool::deallocate(void* address) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.deallocate(address);
}
VOerrno LockedPool::deallocate(void* address, std::size_t size) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.deallocate(address, size);
}
VOerrno LockedPool::reinitialise() {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.reinitialise();
}
void* LockedPool::getBuffer() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getBuffer();
}
std::size_t LockedPool::getSize() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getSize();
}
VOerrno LockedPool::setSize(std::size_t size) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.setSize(size);
}
std::size_t LockedPool::getSizeFree() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getSizeFree();
}
std::size_t LockedPool::getSizeUsed() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getSizeUsed();
}
std::size_t LockedPool::getLargestFreeBlock(std::size_t alignment) const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getLargestFreeBlock(alignment);
}
std::size_t LockedPool::getAllocationSize(const void* address) const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getAllocationSize(address);
}
VOerrno LockedPool::checkIntegrity() const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.checkIntegrity();
}
VOerrno LockedPool::getStats(VoAllocStats& stats) const {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.getStats(stats);
}
const char* LockedPool::getName() const { return m_pool.getName(); }
VOerrno LockedPool::setName(const char* name) {
    VoCriticalSectionLock hold(m_lock);
    return m_pool.setName(name);
}
VoIAllocTracker* LockedPool::getTracker() const { return m_pool.getTracker(); }
void LockedPool::setTracker(VoIAllocTracker* tracker) {
    VoCriticalSectionLock hold(m_lock);
    m_pool.setTracker(tracker);
}
std::uint32_t LockedPool::getFlags() const { return m_pool.getFlags(); }
bool LockedPool::isAddressInRange(const void* address) const { return m_pool.isAddressInRange(address); }

// ---- open handles -------------------------------------------------------------------

VOerrno HandleMap::enter(const VoStorageOpRef& op, HANDLE handle) {
    auto position = m_entries.begin();
    while (position != m_entries.end() && position->op.get() < op.get()) ++position;
    return m_entries.insert(position, Entry{op, handle});
}

bool HandleMap::take(const VoStorageOp* op, HANDLE& handle) {
    if (!op) return false;
    for (auto position = m_entries.begin(); position != m_entries.end(); ++position) {
        if (position->op.get() != op) continue;
        handle = position->handle;
        m_entries.remove(position);
        return true;
    }
    return false;
}

bool HandleMap::contains(const VoStorageOp* op) const {
    if (!op) return false;
    for (const Entry& entry : m_entries)
        if (entry.op.get() == op) return true;
    return false;
}

bool HandleMap::takeFirst(VoStorageOpRef& op, HANDLE& handle) {
    if (m_entries.empty()) return false;
    op = m_entries.front().op;
    handle = m_entries.front().handle;
    m_entries.remove(m_entries.begin());
    return true;
}

// ---- paths ----------------------------------------------------------------------------

VOerrno joinPath(const char* root, const char* path, Path& out) {
    if (!path) return voErrnoSilent(VO_EINVAL);
    for (const char* part = path; *part;) {
        const char* end = part;
        while (*end && !isSeparator(*end)) ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') return voErrnoSilent(VO_EINVAL);
        part = *end ? end + 1 : end;
    }
    out = root;
    if (!out.append(path)) return voErrnoSilent(VO_ENAMETOOLONG);
    return VO_EOK;
}

void toBackslashes(Path& path) {
    for (char* c = path.getBuffer(); *c; ++c)
        if (*c == '/') *c = '\\';
}

// ---- transfers ----------------------------------------------------------------------------

namespace {

// `count` bytes in chunks a DWORD can count, through `move` (ReadFile or
// WriteFile); a chunk that moves less ends the transfer as short.
template <class Byte, class Move>
Transfer transferAll(Byte* data, std::uint64_t count, DWORD& lastError, Move move) {
    for (std::uint64_t done = 0; done < count;) {
        const DWORD ask = static_cast<DWORD>(count - done < kChunk ? count - done : kChunk);
        DWORD moved = 0;
        if (!move(data + done, ask, &moved)) {
            lastError = GetLastError();
            return Transfer::Failed;
        }
        if (moved < ask) return Transfer::Short;
        done += moved;
    }
    return Transfer::Done;
}

}  // namespace

Transfer readAll(HANDLE file, std::uint8_t* data, std::uint64_t count, DWORD& lastError) {
    return transferAll(data, count, lastError, [file](std::uint8_t* at, DWORD ask, DWORD* got) {
        return ReadFile(file, at, ask, got, nullptr);
    });
}

Transfer writeAll(HANDLE file, const std::uint8_t* data, std::uint64_t count, DWORD& lastError) {
    return transferAll(data, count, lastError, [file](const std::uint8_t* at, DWORD ask, DWORD* written) {
        return WriteFile(file, at, ask, written, nullptr);
    });
}

bool seekFromStart(HANDLE file, std::uint64_t offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    // A position whose low word is all ones is told from a failure only by
    // the last error, so clear it first.
    SetLastError(0);
    const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFFu), &high, FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

// ---- listing ----------------------------------------------------------------------------

VOerrno listFolder(const char* fullText, VoStorageDirectory& directory, const Policy& policy) {
    Split split;
    if (VOerrno result = splitFullText(fullText, split, policy)) return result;
    WIN32_FIND_DATAA data;
    HANDLE search = FindFirstFileA(split.search.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD lastError = GetLastError();
        if (lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND) return policy.missing();
        return policy.failure(lastError);
    }
    VOerrno added = VO_EOK;
    do {
        // "." and ".." name no entry of the folder.
        if (isDotEntry(data.cFileName) || !voStrWildCmp(split.pattern.c_str(), data.cFileName)) continue;
        added = directory.addPath(isFolder(data) ? directory.m_directories : directory.m_files, data.cFileName);
    } while (added == VO_EOK && FindNextFileA(search, &data));
    const DWORD lastError = GetLastError();
    if (!FindClose(search)) return voErrnoSilent(VO_EIO);
    if (added != VO_EOK) return added;
    if (lastError == ERROR_NO_MORE_FILES) return directory.isEmpty() ? policy.missing() : VO_EOK;
    return policy.failure(lastError);
}

// ---- removal ------------------------------------------------------------------------------

VOerrno removeMatching(VoIAllocPool& pool, const char* root, const char* path, const Policy& policy) {
    VoList<Path> patterns(pool);
    VoList<Path> folders(pool);
    if (patterns.pushBack(Path(path)) != VO_EOK) return voErrnoSilent(VO_ENOMEM);

    while (!patterns.empty()) {
        const Path pattern = patterns.back();
        patterns.remove(--patterns.end());
        Path fullText;
        if (VOerrno result = joinPath(root, pattern.c_str(), fullText)) return result;
        Split split;
        if (VOerrno result = splitFullText(fullText.c_str(), split, policy)) return result;

        // The pattern's folder relative to the root, to queue sub-folders.
        Path relativeFolder = pattern;
        char* cut = relativeFolder.getBuffer();
        for (char* c = relativeFolder.getBuffer(); *c; ++c)
            if (*c == '/' || (policy.backslashSeparates && *c == '\\')) cut = c;
        *cut = 0;

        WIN32_FIND_DATAA data;
        HANDLE search = FindFirstFileA(split.search.c_str(), &data);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD lastError = GetLastError();
            if (lastError == ERROR_FILE_NOT_FOUND || lastError == ERROR_PATH_NOT_FOUND) return policy.missing();
            return policy.failure(lastError);
        }
        VOerrno failed = VO_EOK;
        do {
            if (isDotEntry(data.cFileName) || !voStrWildCmp(split.pattern.c_str(), data.cFileName)) continue;
            Path entry;
            if (!childPath(split.folder, data.cFileName, entry)) {
                failed = voErrnoSilent(VO_ENAMETOOLONG);
                break;
            }
            if (!isFolder(data)) {
                if (!DeleteFileA(entry.c_str())) {
                    failed = policy.failure(GetLastError());
                    break;
                }
                continue;
            }
            Path below = relativeFolder;
            if ((!below.isEmpty() && !below.append("/")) || !below.append(data.cFileName) || !below.append("/*")) {
                failed = voErrnoSilent(VO_ENAMETOOLONG);
                break;
            }
            if (patterns.pushBack(below) != VO_EOK || folders.pushBack(entry) != VO_EOK) {
                failed = voErrnoSilent(VO_ENOMEM);
                break;
            }
        } while (FindNextFileA(search, &data));
        const DWORD lastError = GetLastError();
        const bool closed = FindClose(search) != FALSE;
        if (failed != VO_EOK) return failed;
        if (!closed) return policy.failure(GetLastError());
        if (lastError != ERROR_NO_MORE_FILES) return policy.failure(lastError);
    }

    // Every folder after the folders below it: newest first.
    while (!folders.empty()) {
        auto newest = --folders.end();
        if (!RemoveDirectoryA(newest->c_str())) return policy.failure(GetLastError());
        folders.remove(newest);
    }
    return VO_EOK;
}

}  // namespace fsdevice
}  // namespace vorn
