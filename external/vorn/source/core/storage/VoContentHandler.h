#pragma once
// The faces of content: what the content manager shows its handlers, the
// per-kind content handlers, the file handler that opens, reads, lists and
// loads from content, the counted handles it gives out, and the constructor
// objects through which the manager creates and destroys all of them.
// Handles may be shared across threads (their counts change under one lock per
// type); a read is waited for on the thread that issued it.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoRefCount.h"
#include "core/memory/VoIAllocPool.h"
#include "core/memory/VoRefPointerShared.h"
#include "core/parallel/VoIWaitable.h"
#include "core/storage/VoContentID.h"

namespace vorn {

class VoFileErrorHandler;
class VoSignal;
class VoIContentFileHandler;
class VoIDiscContentHandler;
class VoIPatchContentHandler;
class VoIInstalledContentHandler;
class VoIDownloadedContentHandler;

// ---- handles -------------------------------------------------------------------

// One open content file. Waiting on it waits for its read in flight.
class VoIContentFileHandle : public VoRefCountAlloc, public VoIWaitable {
public:
    explicit VoIContentFileHandle(VoIAllocPool* pool) : VoRefCountAlloc(pool) {}

    virtual bool isValid() const = 0;
    virtual std::uint64_t getFileSize() const = 0;
    virtual VoIContentFileHandler* getFileHandler() const = 0;
};

// One live directory search.
class VoIContentFindHandle : public VoRefCountAlloc {
public:
    explicit VoIContentFindHandle(VoIAllocPool* pool) : VoRefCountAlloc(pool) {}

    virtual bool isValid() const = 0;
    virtual VoIContentFileHandler* getFileHandler() const = 0;
};

// One loaded library; it is freed with the last reference.
class VoIContentLibraryHandle : public VoRefCountAlloc {
public:
    explicit VoIContentLibraryHandle(VoIAllocPool* pool) : VoRefCountAlloc(pool) {}
};

using VoContentFileHandleRef = VoRefPointerShared<VoIContentFileHandle>;
using VoContentFindHandleRef = VoRefPointerShared<VoIContentFindHandle>;
using VoContentLibraryHandleRef = VoRefPointerShared<VoIContentLibraryHandle>;

// ---- the manager's face --------------------------------------------------------

class VoIContentManagerHandlerInterface {
public:
    virtual ~VoIContentManagerHandlerInterface() = default;

    virtual VoIContentFileHandler* getFileHandler(Content::Type kind) const = 0;
    virtual VoIDiscContentHandler* getDiscContentHandler() const = 0;
    virtual VoIPatchContentHandler* getPatchContentHandler() const = 0;
    virtual VoIInstalledContentHandler* getInstalledContentHandler() const = 0;
    virtual VoIDownloadedContentHandler* getDownloadedContentHandler() const = 0;
    virtual VoIAllocPool* getSystemPool() const = 0;
    virtual VoIAllocPool* getTemporaryPool() const = 0;
    virtual VoIAllocPool* getStringPool() const = 0;
    virtual VoFileErrorHandler* getFileErrorHandler(Content::Type kind) const = 0;
    virtual VoFileErrorHandler* getFileErrorHandler(const VoContentID& id) const = 0;
    virtual Content::Type getContentType(const VoContentID& id) const = 0;
    virtual const char* getContentRootPath(const VoContentID& id) const = 0;
    virtual const char* getDiscContentRootPath() const = 0;
    virtual const char* getPatchContentRootPath() const = 0;
    virtual const char* getInstalledContentRootPath() const = 0;
    virtual const char* getDownloadedContentRootPath(const VoContentID& id) const = 0;
    virtual VOerrno getDiscContentID(VoContentID& id) const = 0;
    virtual VOerrno getPatchContentID(VoContentID& id) const = 0;
    virtual VOerrno getInstalledContentID(VoContentID& id) const = 0;
    virtual std::int64_t getNumTicksSinceLastAccess(Content::Type kind) const = 0;
    virtual VOerrno setDirectoryEntryInfo(VoContentDirectoryEntry& entry, const char* directory, const char* name,
                                          char separator, Content::DirectoryEntry::Type type,
                                          std::uint64_t size) const = 0;
    virtual VoContentID createContentID(const char* name) const = 0;
};

// ---- file handlers ---------------------------------------------------------------

class VoIContentFileHandler {
public:
    virtual ~VoIContentFileHandler() = default;

    // Counts accesses in progress; the idle time runs while there are none.
    virtual void setAccess(bool access) = 0;
    virtual VOerrno initialise() = 0;
    virtual VOerrno open(const char* path, const VoContentID& id, VoContentFileHandleRef& handle,
                         std::uint32_t mode) = 0;
    // Starts a read; its outcome is collected with one of the waits on the
    // thread that issued it.
    virtual VOerrno read(const VoContentFileHandleRef& handle, std::uint8_t* destination, std::uint64_t offset,
                         std::uint32_t size, std::uint32_t* bytesRead) const = 0;
    virtual VOerrno cancel(const VoContentFileHandleRef& handle) const = 0;
    virtual VOerrno waitForResult(const VoContentFileHandleRef& handle, VOerrno& result,
                                  std::uint32_t timeoutMs) const = 0;
    // `index` gets the raised signal's position, or 0xFFFFFFFF when the read
    // completed.
    virtual VOerrno waitForResultOrSignal(const VoContentFileHandleRef& handle, VOerrno& result,
                                          const VoSignal** signals, std::uint32_t signalCount, std::uint32_t& index,
                                          std::uint32_t timeoutMs) const = 0;
    virtual VOerrno findFirstEntry(const char* directory, const VoContentID& id, VoContentFindHandleRef& find,
                                   VoContentDirectoryEntry& entry) = 0;
    virtual VOerrno findNextEntry(const VoContentFindHandleRef& find, VoContentDirectoryEntry& entry) const = 0;
    virtual VOerrno loadLibrary(const char* path, const VoContentID& id, VoContentLibraryHandleRef& library) = 0;
    virtual std::int64_t getNumTicksSinceLastAccess() const = 0;
};

class VoIContentFileHandlerConstructor {
public:
    virtual ~VoIContentFileHandlerConstructor() = default;
    virtual VOerrno createFileHandler(VoIContentManagerHandlerInterface& manager,
                                      VoIContentFileHandler*& out) const = 0;
    virtual VOerrno destroyFileHandler(VoIContentManagerHandlerInterface& manager,
                                       VoIContentFileHandler* handler) const = 0;
};

// ---- content handlers -------------------------------------------------------------

class VoIDiscContentHandler {
public:
    virtual ~VoIDiscContentHandler() = default;
    virtual const char* getRootPath() const = 0;
    virtual VOerrno initialise() = 0;
};

class VoIPatchContentHandler {
public:
    virtual ~VoIPatchContentHandler() = default;
    virtual bool isPatched() const = 0;
    virtual const char* getRootPath() const = 0;
    virtual VOerrno initialise() = 0;
};

class VoIInstalledContentHandler {
public:
    virtual ~VoIInstalledContentHandler() = default;
    virtual bool isInstalled() const = 0;
    virtual bool isInstallRequired() const = 0;
    virtual bool isPrepared() const = 0;
    virtual const char* getRootPath() const = 0;
    virtual VOerrno initialise() = 0;
    virtual VOerrno prepareToInstallContent(const char* path) = 0;
    virtual VOerrno preInstallContent() = 0;
    virtual VOerrno installContent() = 0;
    virtual VOerrno uninstallContent() = 0;
    virtual VOerrno cancelInstall() = 0;
    virtual VOerrno cleanup() = 0;
};

class VoIDownloadedContentHandler {
public:
    virtual ~VoIDownloadedContentHandler() = default;
    virtual const char* getRootPath(const VoContentID& id) const = 0;
    virtual bool hasContentAvailable() const = 0;
    virtual std::uint32_t getNumContent() const = 0;
    virtual VOerrno getContentID(std::uint32_t index, VoContentID& id) const = 0;
    virtual bool isValidContent(const VoContentID& id) const = 0;
    virtual VOerrno getContentState(const VoContentID& id, std::uint32_t& state) const = 0;
    virtual VOerrno getContentState(std::uint32_t index, std::uint32_t& state, VoContentID* id) const = 0;
    virtual bool isContentAvailable(const VoContentID& id) const = 0;
    virtual bool isContentAvailable(std::uint32_t index, VoContentID* id) const = 0;
    virtual bool hasDamagedContent() const = 0;
    virtual VOerrno flagContentAsDamaged(const VoContentID& id) = 0;
    // With `lock` the content stays mounted until unlockMountedContent.
    virtual VOerrno mountContent(const VoContentID& id, bool lock) = 0;
    virtual VOerrno unlockMountedContent(const VoContentID& id) = 0;
    virtual VOerrno lockContentList() = 0;
    virtual VOerrno unlockContentList() = 0;
    virtual VOerrno initialise() = 0;
    virtual VOerrno findContent() = 0;
};

template <class Handler>
class VoIContentHandlerConstructor {
public:
    virtual ~VoIContentHandlerConstructor() = default;
    virtual VOerrno createContentHandler(VoIContentManagerHandlerInterface& manager, Handler*& out) const = 0;
    virtual VOerrno destroyContentHandler(VoIContentManagerHandlerInterface& manager, Handler* handler) const = 0;
};

class VoIDiscContentHandlerConstructor : public VoIContentHandlerConstructor<VoIDiscContentHandler> {};
class VoIPatchContentHandlerConstructor : public VoIContentHandlerConstructor<VoIPatchContentHandler> {};
class VoIInstalledContentHandlerConstructor : public VoIContentHandlerConstructor<VoIInstalledContentHandler> {};
class VoIDownloadedContentHandlerConstructor
    : public VoIContentHandlerConstructor<VoIDownloadedContentHandler> {};

}  // namespace vorn
