#include "core/storage/VoContentManager.h"

#include <cstring>
#include <new>

#include "core/storage/VoContentHandlerDummy.h"
#include "core/storage/VoContentHandlerWin32.h"

namespace vorn {
namespace {

// The default constructors are process-wide and never destroyed: a manager
// destroyed at exit still hands its handlers back through them.
template <class T>
T& defaultConstructor() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T;
    return *object;
}

// One placeholder file handler constructor object for each kind but the disc.
VoContentFileHandlerConstructorDummy& dummyFileHandlerConstructor(std::uint32_t kind) {
    using Dummy = VoContentFileHandlerConstructorDummy;
    alignas(Dummy) static unsigned char storage[Content::kTypeCount][sizeof(Dummy)];
    static Dummy* const objects[] = {new (storage[0]) Dummy, new (storage[1]) Dummy, new (storage[2]) Dummy,
                                     new (storage[3]) Dummy};
    return *objects[kind];
}

bool validKind(Content::Type kind) { return static_cast<std::uint32_t>(kind) < Content::kTypeCount; }

}  // namespace

VoContentManager* VoContentManager::s_contentManager = nullptr;

VoContentManager::VoContentManager(VoIAllocPool& systemPool, VoIAllocPool& stringPool, VoIAllocPool& temporaryPool)
    : m_systemPool(systemPool), m_stringPool(stringPool), m_temporaryPool(temporaryPool) {}

VoContentManager::~VoContentManager() {
    destroyHandlers();
    // Nobody may reach a destroyed manager through the process-wide pointer.
    if (s_contentManager == this) s_contentManager = nullptr;
}

// ---- set-up ------------------------------------------------------------------------

VOerrno VoContentManager::setFileHandlerConstructor(Content::Type kind, VoIContentFileHandlerConstructor& constructor) {
    if (!validKind(kind)) return voErrnoSilent(VO_EINVAL);
    VoCriticalSectionLock hold(m_lock);
    if (m_initialised) return voErrnoSilent(VO_EPERM);
    m_fileHandlerConstructors[kind] = &constructor;
    return VO_EOK;
}

VOerrno VoContentManager::setDownloadedContentHandlerConstructor(VoIDownloadedContentHandlerConstructor& constructor) {
    VoCriticalSectionLock hold(m_lock);
    if (m_initialised) return voErrnoSilent(VO_EPERM);
    m_downloadedConstructor = &constructor;
    return VO_EOK;
}

VOerrno VoContentManager::setFileErrorHandler(VoFileErrorHandler* handler, Content::Type kind) {
    if (!validKind(kind)) return voErrnoSilent(VO_EINVAL);
    m_fileErrorHandlers[kind] = handler;
    return VO_EOK;
}

// ---- jobs --------------------------------------------------------------------------------

VOerrno VoContentManager::initialise() {
    VoCriticalSectionLock hold(m_lock);
    if (s_contentManager && s_contentManager != this) return voErrnoSilent(VO_EPERM);
    if (m_initialised) return voErrnoSilent(VO_EALREADY);
    if (m_doneSignal.poll() != VO_EOK) return voErrnoSilent(VO_EBUSY);
    s_contentManager = this;
    return startJob(kJobInitialise);
}

VOerrno VoContentManager::findDownloadedContent() {
    VoCriticalSectionLock hold(m_lock);
    if (!m_initialised) return voErrnoSilent(VO_EPERM);
    if (!m_downloadedHandler) return voErrnoSilent(VO_EOPNOTSUPP);
    if (m_doneSignal.poll() != VO_EOK) return voErrnoSilent(VO_EBUSY);
    return startJob(kJobFindDownloadedContent);
}

VOerrno VoContentManager::startJob(JobKind kind) {
    m_doneSignal.reset();
    m_jobKind = kind;
    m_jobResult = VO_EOK;
    doJob();
    return VO_EOK;
}

void VoContentManager::doJob() {
    VOerrno result;
    switch (m_jobKind) {
        case kJobInitialise: result = runInitialisation(); break;
        case kJobFindDownloadedContent: result = m_downloadedHandler->findContent(); break;
        default: result = voErrnoSilent(VO_EINVAL); break;
    }
    m_jobResult = result;
    m_doneSignal.raise();
}

VOerrno VoContentManager::waitForResult(VOerrno& result, std::uint32_t timeoutMs) const {
    const VOerrno waited = m_doneSignal.wait(timeoutMs);
    if (waited != VO_EOK) return waited;
    result = m_jobResult;
    return VO_EOK;
}

namespace {

// Creates and initialises one content handler; a handler reported made but
// missing counts as a failure.
template <class Constructor, class Handler>
VOerrno makeHandler(VoIContentManagerHandlerInterface& manager, Constructor& constructor, Handler*& handler) {
    if (VOerrno result = constructor.createContentHandler(manager, handler)) return result;
    if (!handler) return voErrnoSilent(VO_ENOMEM);
    return handler->initialise();
}

}  // namespace

VOerrno VoContentManager::runInitialisation() {
    VoIContentManagerHandlerInterface& face = *this;
    VOerrno result = VO_EOK;
    if (!m_discConstructor) m_discConstructor = &defaultConstructor<VoDiscContentHandlerConstructorWin>();
    if (!m_patchConstructor) m_patchConstructor = &defaultConstructor<VoPatchContentHandlerConstructorDummy>();
    if (!m_installedConstructor)
        m_installedConstructor = &defaultConstructor<VoInstalledContentHandlerConstructorDummy>();
    if (!m_downloadedConstructor)
        m_downloadedConstructor = &defaultConstructor<VoDownloadedContentHandlerConstructorDummy>();
    if (!m_fileHandlerConstructors[Content::Disc])
        m_fileHandlerConstructors[Content::Disc] = &defaultConstructor<VoContentFileHandlerConstructorWin32>();
    for (std::uint32_t kind = 1; kind < Content::kTypeCount; ++kind)
        if (!m_fileHandlerConstructors[kind]) m_fileHandlerConstructors[kind] = &dummyFileHandlerConstructor(kind);

    result = makeHandler(face, *m_discConstructor, m_discHandler);
    if (result == VO_EOK) result = makeHandler(face, *m_patchConstructor, m_patchHandler);
    if (result == VO_EOK) result = makeHandler(face, *m_installedConstructor, m_installedHandler);
    if (result == VO_EOK) result = makeHandler(face, *m_downloadedConstructor, m_downloadedHandler);
    for (std::uint32_t kind = 0; kind < Content::kTypeCount && result == VO_EOK; ++kind) {
        if (!m_fileHandlerConstructors[kind]) {
            result = voErrnoSilent(VO_ENOMEM);
            break;
        }
        result = m_fileHandlerConstructors[kind]->createFileHandler(face, m_fileHandlers[kind]);
        if (result == VO_EOK && !m_fileHandlers[kind]) result = voErrnoSilent(VO_ENOMEM);
        if (result == VO_EOK) result = m_fileHandlers[kind]->initialise();
    }
    if (result != VO_EOK) {
        destroyHandlers();
        return result;
    }
    m_initialised = true;
    return VO_EOK;
}

void VoContentManager::destroyHandlers() {
    VoIContentManagerHandlerInterface& face = *this;
    // File handlers first: their live searches give content back to the
    // content handlers.
    for (std::uint32_t kind = 0; kind < Content::kTypeCount; ++kind) {
        if (m_fileHandlers[kind] && m_fileHandlerConstructors[kind])
            m_fileHandlerConstructors[kind]->destroyFileHandler(face, m_fileHandlers[kind]);
        m_fileHandlers[kind] = nullptr;
    }
    if (m_discHandler && m_discConstructor) m_discConstructor->destroyContentHandler(face, m_discHandler);
    m_discHandler = nullptr;
    if (m_patchHandler && m_patchConstructor) m_patchConstructor->destroyContentHandler(face, m_patchHandler);
    m_patchHandler = nullptr;
    if (m_installedHandler && m_installedConstructor)
        m_installedConstructor->destroyContentHandler(face, m_installedHandler);
    m_installedHandler = nullptr;
    if (m_downloadedHandler && m_downloadedConstructor)
        m_downloadedConstructor->destroyContentHandler(face, m_downloadedHandler);
    m_downloadedHandler = nullptr;
    m_initialised = false;
}

// ---- routing -------------------------------------------------------------------------------

VOerrno VoContentManager::route(const char* path, const VoContentID& id, VoIContentFileHandler*& handler) const {
    if (id.isEmpty()) return voErrnoSilent(VO_EINVAL);
    // Paths come from data: none may leave the content's folder.
    if (!voContentPathStaysInside(path)) return voErrnoSilent(VO_EINVAL);
    std::uint32_t state = 0;
    if (VOerrno result = getContentState(id, state)) return result;
    if (!(state & Content::kStateAvailable)) return voErrnoSilent(VO_EINVAL);
    handler = getFileHandler(getContentType(id));
    if (!handler) return voErrnoSilent(VO_EPERM);
    return VO_EOK;
}

VOerrno VoContentManager::open(const char* path, const VoContentID& id, VoContentFileHandleRef& handle,
                               std::uint32_t mode) {
    VoIContentFileHandler* handler = nullptr;
    if (VOerrno result = route(path, id, handler)) return result;
    return handler->open(path, id, handle, mode);
}

VOerrno VoContentManager::findFirstEntry(const char* directory, const VoContentID& id, VoContentFindHandleRef& find,
                                         VoContentDirectoryEntry& entry) {
    VoIContentFileHandler* handler = nullptr;
    if (VOerrno result = route(directory, id, handler)) return result;
    return handler->findFirstEntry(directory, id, find, entry);
}

VOerrno VoContentManager::findNextEntry(const VoContentFindHandleRef& find, VoContentDirectoryEntry& entry) const {
    if (!find || !find->isValid() || !find->getFileHandler()) return voErrnoSilent(VO_EINVAL);
    return find->getFileHandler()->findNextEntry(find, entry);
}

VOerrno VoContentManager::loadLibrary(const char* path, const VoContentID& id,
                                      VoContentLibraryHandleRef& library) const {
    VoIContentFileHandler* handler = nullptr;
    if (VOerrno result = route(path, id, handler)) return result;
    return handler->loadLibrary(path, id, library);
}

// ---- queries ------------------------------------------------------------------------------------

VOerrno VoContentManager::getContentState(const VoContentID& id, std::uint32_t& state) const {
    switch (getContentType(id)) {
        case Content::Disc: state = Content::kStateAvailable; return VO_EOK;
        case Content::Patch:
            if (!m_patchHandler) return voErrnoSilent(VO_EPERM);
            state = m_patchHandler->isPatched() ? Content::kStateAvailable : 0;
            return VO_EOK;
        case Content::Installed:
            if (!m_installedHandler) return voErrnoSilent(VO_EPERM);
            state = m_installedHandler->isInstalled() ? Content::kStateAvailable : 0;
            return VO_EOK;
        default:
            if (!m_downloadedHandler) return voErrnoSilent(VO_EPERM);
            return m_downloadedHandler->getContentState(id, state);
    }
}

VoIContentFileHandler* VoContentManager::getFileHandler(Content::Type kind) const {
    return validKind(kind) ? m_fileHandlers[kind] : nullptr;
}

VoFileErrorHandler* VoContentManager::getFileErrorHandler(Content::Type kind) const {
    return validKind(kind) ? m_fileErrorHandlers[kind] : nullptr;
}

VoFileErrorHandler* VoContentManager::getFileErrorHandler(const VoContentID& id) const {
    return getFileErrorHandler(getContentType(id));
}

Content::Type VoContentManager::getContentType(const VoContentID& id) const {
    if (id == VoContentID::builtIn(Content::Disc)) return Content::Disc;
    if (id == VoContentID::builtIn(Content::Patch)) return Content::Patch;
    if (id == VoContentID::builtIn(Content::Installed)) return Content::Installed;
    return Content::Downloaded;
}

const char* VoContentManager::getContentRootPath(const VoContentID& id) const {
    switch (getContentType(id)) {
        case Content::Disc: return getDiscContentRootPath();
        case Content::Patch: return getPatchContentRootPath();
        case Content::Installed: return getInstalledContentRootPath();
        default: return getDownloadedContentRootPath(id);
    }
}

const char* VoContentManager::getDiscContentRootPath() const {
    return m_discHandler ? m_discHandler->getRootPath() : nullptr;
}

const char* VoContentManager::getPatchContentRootPath() const {
    return m_patchHandler ? m_patchHandler->getRootPath() : nullptr;
}

const char* VoContentManager::getInstalledContentRootPath() const {
    return m_installedHandler ? m_installedHandler->getRootPath() : nullptr;
}

const char* VoContentManager::getDownloadedContentRootPath(const VoContentID& id) const {
    return m_downloadedHandler ? m_downloadedHandler->getRootPath(id) : nullptr;
}

VOerrno VoContentManager::getDiscContentID(VoContentID& id) const {
    id = VoContentID::builtIn(Content::Disc);
    return VO_EOK;
}

VOerrno VoContentManager::getPatchContentID(VoContentID& id) const {
    if (!m_patchHandler || !m_patchHandler->isPatched()) return voErrnoSilent(VO_EINVAL);
    id = VoContentID::builtIn(Content::Patch);
    return VO_EOK;
}

VOerrno VoContentManager::getInstalledContentID(VoContentID& id) const {
    if (!m_installedHandler || !m_installedHandler->isInstalled()) return voErrnoSilent(VO_EINVAL);
    id = VoContentID::builtIn(Content::Installed);
    return VO_EOK;
}

std::int64_t VoContentManager::getNumTicksSinceLastAccess(Content::Type kind) const {
    VoIContentFileHandler* handler = getFileHandler(kind);
    if (!handler) {
        voErrnoSilent(VO_EINVAL);
        return 0;
    }
    return handler->getNumTicksSinceLastAccess();
}

VOerrno VoContentManager::setDirectoryEntryInfo(VoContentDirectoryEntry& entry, const char* directory,
                                                const char* name, char separator, Content::DirectoryEntry::Type type,
                                                std::uint64_t size) const {
    if (!name) name = "";
    const std::size_t nameLength = voStrSize(name);
    if (directory && directory[0]) {
        const std::size_t directoryLength = voStrSize(directory);
        if (VOerrno result = entry.m_path.resize(directoryLength + nameLength + 2)) return result;
        char* text = entry.m_path.getBuffer();
        std::memcpy(text, directory, directoryLength);
        text[directoryLength] = separator;
        std::memcpy(text + directoryLength + 1, name, nameLength + 1);
        entry.m_name = text + directoryLength + 1;
    } else {
        if (VOerrno result = entry.m_path.resize(nameLength + 1)) return result;
        std::memcpy(entry.m_path.getBuffer(), name, nameLength + 1);
        entry.m_name = entry.m_path.getBuffer();
    }
    entry.m_type = type;
    entry.m_size = size;
    return VO_EOK;
}

VoContentID VoContentManager::createContentID(const char* name) const { return VoContentID::create(name); }

}  // namespace vorn
