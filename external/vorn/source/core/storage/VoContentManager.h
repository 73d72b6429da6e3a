#pragma once
// The process-wide registry of content. For each of the four kinds it owns a
// content handler (root, state) and a file handler (open, read, list, load),
// made through constructor objects that the game may replace before
// initialisation. Opens, searches and library loads are routed to the file
// handler of the id's kind once the content is available.
// Jobs start under the manager's lock; queries take none, as the handlers stay
// fixed once initialised, so any thread may ask.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"
#include "core/parallel/VoIJob.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoContentHandler.h"

namespace vorn {

class VoWorkerSet;

class VoContentManager : private VoIContentManagerHandlerInterface, private VoIJob {
public:
    // The manager that initialised first; cleared when it is destroyed.
    static VoContentManager* s_contentManager;

    VoContentManager(VoIAllocPool& systemPool, VoIAllocPool& stringPool, VoIAllocPool& temporaryPool);
    ~VoContentManager() override;
    VoContentManager(const VoContentManager&) = delete;
    VoContentManager& operator=(const VoContentManager&) = delete;

    // Before initialisation only (VO_EPERM after); VO_EINVAL for a kind above 3.
    VOerrno setFileHandlerConstructor(Content::Type kind, VoIContentFileHandlerConstructor& constructor);
    VOerrno setDownloadedContentHandlerConstructor(VoIDownloadedContentHandlerConstructor& constructor);
    // At any time; null removes it.
    VOerrno setFileErrorHandler(VoFileErrorHandler* handler, Content::Type kind);

    // The workers its handlers may run jobs on: given by the application once
    // the worker map exists, before any handler asks; null until then.
    void setWorkerSet(VoWorkerSet* workers) { m_workerSet = workers; }
    VoWorkerSet* getWorkerSet() const { return m_workerSet; }

    // Runs the initialisation job; its own result comes from waitForResult.
    VOerrno initialise();
    VOerrno findDownloadedContent();
    VOerrno waitForResult(VOerrno& result, std::uint32_t timeoutMs) const;
    bool isInitialised() const { return m_initialised; }

    // Paths are relative to the content's root; one that is absolute or
    // holds a ".." component gives VO_EINVAL.
    VOerrno open(const char* path, const VoContentID& id, VoContentFileHandleRef& handle, std::uint32_t mode);
    VOerrno findFirstEntry(const char* directory, const VoContentID& id, VoContentFindHandleRef& find,
                           VoContentDirectoryEntry& entry);
    VOerrno findNextEntry(const VoContentFindHandleRef& find, VoContentDirectoryEntry& entry) const;
    VOerrno loadLibrary(const char* path, const VoContentID& id, VoContentLibraryHandleRef& library) const;

    VOerrno getContentState(const VoContentID& id, std::uint32_t& state) const;

    // The handlers' face, public to the engine as well.
    VoIContentFileHandler* getFileHandler(Content::Type kind) const override;
    VoIDiscContentHandler* getDiscContentHandler() const override { return m_discHandler; }
    VoIPatchContentHandler* getPatchContentHandler() const override { return m_patchHandler; }
    VoIInstalledContentHandler* getInstalledContentHandler() const override { return m_installedHandler; }
    VoIDownloadedContentHandler* getDownloadedContentHandler() const override { return m_downloadedHandler; }
    VoIAllocPool* getSystemPool() const override { return &m_systemPool; }
    VoIAllocPool* getTemporaryPool() const override { return &m_temporaryPool; }
    VoIAllocPool* getStringPool() const override { return &m_stringPool; }
    VoFileErrorHandler* getFileErrorHandler(Content::Type kind) const override;
    VoFileErrorHandler* getFileErrorHandler(const VoContentID& id) const override;
    Content::Type getContentType(const VoContentID& id) const override;
    const char* getContentRootPath(const VoContentID& id) const override;
    const char* getDiscContentRootPath() const override;
    const char* getPatchContentRootPath() const override;
    const char* getInstalledContentRootPath() const override;
    const char* getDownloadedContentRootPath(const VoContentID& id) const override;
    VOerrno getDiscContentID(VoContentID& id) const override;
    VOerrno getPatchContentID(VoContentID& id) const override;
    VOerrno getInstalledContentID(VoContentID& id) const override;
    std::int64_t getNumTicksSinceLastAccess(Content::Type kind) const override;
    VOerrno setDirectoryEntryInfo(VoContentDirectoryEntry& entry, const char* directory, const char* name,
                                  char separator, Content::DirectoryEntry::Type type,
                                  std::uint64_t size) const override;
    VoContentID createContentID(const char* name) const override;

    // The face handed to handlers and constructors.
    VoIContentManagerHandlerInterface& handlerInterface() { return *this; }

private:
    enum JobKind : std::uint32_t { kJobInitialise = 0, kJobFindDownloadedContent = 4 };

    void doJob() override;
    const char* getId() const override { return "VoContentManager"; }
    std::uint32_t getSize() const override { return sizeof(VoContentManager); }

    VOerrno startJob(JobKind kind);
    VOerrno runInitialisation();
    void destroyHandlers();
    // Algorithm shared by open, findFirstEntry and loadLibrary: the file
    // handler that may serve `path` of `id`, or the error.
    VOerrno route(const char* path, const VoContentID& id, VoIContentFileHandler*& handler) const;

    VoIAllocPool& m_systemPool;
    VoIAllocPool& m_stringPool;
    VoIAllocPool& m_temporaryPool;
    bool m_initialised = false;
    VoIContentFileHandlerConstructor* m_fileHandlerConstructors[Content::kTypeCount] = {};
    VoIContentFileHandler* m_fileHandlers[Content::kTypeCount] = {};
    VoIDiscContentHandlerConstructor* m_discConstructor = nullptr;
    VoIDiscContentHandler* m_discHandler = nullptr;
    VoIPatchContentHandlerConstructor* m_patchConstructor = nullptr;
    VoIPatchContentHandler* m_patchHandler = nullptr;
    VoIInstalledContentHandlerConstructor* m_installedConstructor = nullptr;
    VoIInstalledContentHandler* m_installedHandler = nullptr;
    VoIDownloadedContentHandlerConstructor* m_downloadedConstructor = nullptr;
    VoIDownloadedContentHandler* m_downloadedHandler = nullptr;
    VoFileErrorHandler* m_fileErrorHandlers[Content::kTypeCount] = {};
    VoCriticalSection m_lock;
    std::uint32_t m_jobKind = kJobInitialise;
    VoSignal m_doneSignal{false, true};
    VOerrno m_jobResult = VO_EOK;
    VoWorkerSet* m_workerSet = nullptr;
};

}  // namespace vorn
