// Finding database files by name and loading databases from streams.

#include <cstdio>
#include <cstring>
#include <mutex>

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PLinkResolver.h"
#include "ZNDX/Core/PMemoryStream.h"
#include "ZNDX/Core/PResourceType.h"
#include "ZNDX/Core/PStream.h"

namespace ZNDX {

PListHead* PLinkResolver::s_highPriorityDirectoryList = nullptr;
PListHead* PLinkResolver::s_lowPriorityDirectoryList = nullptr;
char PLinkResolver::s_fileSeparator = '\\';

namespace {

// The layout clearDatabaseDirectoryList frees.
struct SearchDirectoryNode : PListNode {
    char* directory;
};

// Guards both search lists.
std::mutex& searchListLock() {
    static std::mutex s_lock;
    return s_lock;
}

bool sameTextIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

const char* lastSeparator(const char* text) {
    const char* slash = std::strrchr(text, '/');
    const char* backslash = std::strrchr(text, '\\');
    return slash > backslash ? slash : backslash;
}

// A stream opened by name for a path. Names come from files: they never
// open process memory.
PStream* openNamed(const char* fileName, const char* path, bool filter) {
    if (!path || PMemoryStream::isMemoryPath(path)) return nullptr;
    PStream* stream = PResourceType::getStream(fileName, path, filter);
    if (stream && !stream->isOpen()) {
        PStream::closeAndDestroy(stream);
        stream = nullptr;
    }
    return stream;
}

// "%s%c%s" into a heap buffer; null when memory runs out.
char* joinFolder(const char* directory, const char* subDirectory) {
    if (!subDirectory) return PStrdup(directory);
    const std::size_t size = std::strlen(directory) + 1 + std::strlen(subDirectory) + 1;
    auto* path = static_cast<char*>(PMALLOC(size));
    if (path) std::snprintf(path, size, "%s%c%s", directory, PLinkResolver::s_fileSeparator, subDirectory);
    return path;
}

}  // namespace

PResult PLinkResolver::addDirectory(const char* path, bool highPriority) {
    if (!path) return PRESULT_INVALID_ARGUMENT;
    std::mutex& lock = searchListLock();
    lock.lock();
    PListHead*& list = highPriority ? s_highPriorityDirectoryList : s_lowPriorityDirectoryList;
    if (!list) {
        void* memory = PMALLOC(sizeof(PListHead));
        if (memory) list = new (memory) PListHead;
    }
    char* copy = list ? PStrdup(path) : nullptr;
    auto* node = copy ? static_cast<SearchDirectoryNode*>(PListHead::allocateNode(sizeof(SearchDirectoryNode))) : nullptr;
    PResult result = PRESULT_OK;
    if (!node) {
        PFree(copy);
        result = PRESULT_OUT_OF_MEMORY;
    } else {
        node->directory = copy;
        list->addTail(*node);
    }
    lock.unlock();
    return result;
}

PResult PLinkResolver::removeDirectory(const char* path) {
    if (!path) return PRESULT_INVALID_ARGUMENT;
    std::mutex& lock = searchListLock();
    lock.lock();
    bool removed = false;
    for (PListHead* list : {s_lowPriorityDirectoryList, s_highPriorityDirectoryList}) {
        if (!list) continue;
        for (PListNode* node = list->getHead(); node;) {
            PListNode* next = node->next;
            auto* entry = static_cast<SearchDirectoryNode*>(node);
            if (sameTextIgnoringCase(entry->directory, path)) {
                list->remove(*node);
                PFree(entry->directory);
                PListHead::freeNode(node);
                removed = true;
            }
            node = next;
        }
    }
    lock.unlock();
    return removed ? PRESULT_OK : PRESULT_INVALID_TYPE;
}

PResult PLinkResolver::getDatabaseFromAbsolutePath(const char* path, PStream*& stream) {
    stream = nullptr;
    const char* separator = path ? lastSeparator(path) : nullptr;
    if (!separator) return PRESULT_NOT_FOUND;
    const std::size_t length = std::size_t(separator - path);
    auto* directory = static_cast<char*>(PMALLOC(length + 1));
    if (!directory) return PRESULT_OUT_OF_MEMORY;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    stream = openNamed(separator + 1, directory, true);
    PFree(directory);
    return stream ? PRESULT_OK : PRESULT_NOT_FOUND;
}

PResult PLinkResolver::getDatabaseFromDirectoryList(const PListHead& list, const char* fileName,
                                                    const char* subDirectory, PStream*& stream) {
    stream = nullptr;
    for (PListNode* node = list.getHead(); node && !stream; node = node->next) {
        // A drive or type prefix in the sub-directory is dropped, one more
        // for each folder tried.
        if (subDirectory && subDirectory[0]) {
            const char* colon = std::strchr(subDirectory + 1, ':');
            if (colon) subDirectory = colon + 1;
        }
        char* path = joinFolder(static_cast<SearchDirectoryNode*>(node)->directory, subDirectory);
        if (!path) return PRESULT_OUT_OF_MEMORY;
        stream = openNamed(fileName, path, true);
        PFree(path);
    }
    return stream ? PRESULT_OK : PRESULT_NOT_FOUND;
}

PStream* PLinkResolver::getStream(const char* name, bool filter, PDatabase* requester, bool) {
    if (!name) return nullptr;
    PStream* stream = nullptr;
    if (std::strchr(name, ':') && getDatabaseFromAbsolutePath(name, stream) == PRESULT_OK) return stream;

    const char* separator = lastSeparator(name);
    const char* fileName = separator ? separator + 1 : name;
    char* subDirectory = nullptr;
    if (separator) {
        const std::size_t length = std::size_t(separator - name);
        subDirectory = static_cast<char*>(PMALLOC(length + 1));
        if (!subDirectory) return nullptr;
        std::memcpy(subDirectory, name, length);
        subDirectory[length] = '\0';
    }
    std::mutex& lock = searchListLock();
    lock.lock();
    if (s_highPriorityDirectoryList)
        getDatabaseFromDirectoryList(*s_highPriorityDirectoryList, fileName, subDirectory, stream);
    lock.unlock();
    if (!stream && requester && requester->getDirectory()) {
        char* path = joinFolder(requester->getDirectory(), subDirectory);
        if (path) stream = openNamed(fileName, path, filter);
        PFree(path);
    }
    if (!stream) {
        lock.lock();
        if (s_lowPriorityDirectoryList)
            getDatabaseFromDirectoryList(*s_lowPriorityDirectoryList, fileName, subDirectory, stream);
        lock.unlock();
    }
    PFree(subDirectory);
    return stream;
}

PResult PLinkResolver::getDatabase(unsigned& id, PStream& stream) {
    PResult result = PRESULT_OK;
    id = PDatabase::create(stream.getName(), stream.getTypeString(), &result);
    if (result != PRESULT_OK) return result;
    PDatabase* database = writeLock(id, false);
    if (!database) {
        unload(id);
        id = 0;
        return PRESULT_UNAVAILABLE;
    }
    result = database->load(stream);
    if (result != PRESULT_OK) {
        releaseWriteLock(database);
        unload(id);
        id = 0;
        return result;
    }
    database->setLoaded();
    // Completing a link can make this database a dependency of a holder
    // that is read-locked, which read-locks this one too: under its write
    // lock that waited on itself. It is loaded now; a read lock keeps it.
    database->getLock().releaseWriteLock();
    database->getLock().getReadLock();
    result = resolveLinksInListToDatabase(s_toResolveList, *database);
    if (result == PRESULT_OK) result = resolveLinksInListToDatabase(s_unresolvableList, *database);
    database->getLock().releaseReadLock();
    return result;
}

}  // namespace ZNDX
