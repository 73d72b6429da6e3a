#include "core/dataset/VoDataSetElementKinds.h"

#include <cstring>
#include <new>

#include "ZNDX/Core/PDatabase.h"
#include "core/dataset/VoDataSetElementDataSet.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/storage/VoContentManager.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"
#include "core/xml/VoXmlTree.h"

namespace vorn {

namespace {

using Map = VoDataSetElementAttributeMap;

bool has(std::uint32_t found, std::uint32_t slot) { return (found & (1u << slot)) != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The factory's rows, in the order processors and tools know them.

VoDataSetElementFactory& VoDataSetElementFactory::it() {
    static VoDataSetElementFactory* factory = [] {
        alignas(VoDataSetElementFactory) static unsigned char storage[sizeof(VoDataSetElementFactory)];
        auto* made = ::new (storage) VoDataSetElementFactory;
        made->registerKind("binary", VoDataSetElementBinary::s_allocator);
        made->registerKind("call", VoDataSetElementCall::s_allocator);
        made->registerKind("dataset", VoDataSetElementDataSet::s_allocator);
        made->registerKind("library", VoDataSetElementLibrary::s_allocator);
        made->registerKind("zndx", VoDataSetElementZNDX::s_allocator);
        made->registerKind("xml", VoDataSetElementXml::s_allocator);
        made->registerKind("xmlreader", VoDataSetElementXmlReader::s_allocator);
        made->registerKind("xmltree", VoDataSetElementXmlTree::s_allocator);
        return made;
    }();
    return *factory;
}

const VoDataSetElementBinary::Allocator VoDataSetElementBinary::s_allocator;
const VoDataSetElementCall::Allocator VoDataSetElementCall::s_allocator;
const VoDataSetElementLibrary::Allocator VoDataSetElementLibrary::s_allocator;
const VoDataSetElementZNDX::Allocator VoDataSetElementZNDX::s_allocator;
const VoDataSetElementXml::Allocator VoDataSetElementXml::s_allocator;
const VoDataSetElementXmlReader::Allocator VoDataSetElementXmlReader::s_allocator;
const VoDataSetElementXmlTree::Allocator VoDataSetElementXmlTree::s_allocator;

// ---------------------------------------------------------------------------
// File kinds

VoDataSetElementFile::~VoDataSetElementFile() {
    // A read still under way writes the buffer record: let it end first.
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
}

VOerrno VoDataSetElementFile::pollLoadStatus() {
    if (VOerrno refused = checkPollState()) return refused;
    if (!m_op) return VO_EOK;
    if (m_op->wait(0) == VO_ETIMEDOUT) return VO_EINPROGRESS;
    return m_op->m_result;
}

VOerrno VoDataSetElementFile::startRead(VoIAllocPool& pool, std::uint32_t extraBytes) {
    if (!m_resources.storageManager) return fail(VO_ENOMEM);
    m_bufferPool = &pool;
    m_op = m_resources.storageManager->allocRead(m_path.c_str(), pool, m_buffer, 0, 0, m_priority, extraBytes, 16,
                                                 m_handle);
    if (!m_op) return fail(VO_ENOMEM);
    setState(Loading);
    return VO_EOK;
}

VOerrno VoDataSetElementFile::takeResult() {
    VOerrno result = VO_EINPROGRESS;
    if (m_op && m_op->wait(0) == VO_EOK) result = m_op->m_result;
    if (m_op) m_byteCount = m_op->m_byteCount;
    m_op = nullptr;
    return result;
}

void VoDataSetElementFile::freeBuffer() {
    if (m_buffer.data && m_bufferPool) m_bufferPool->deallocate(m_buffer.data);
    m_buffer = VoBuffer{};
}

// ---------------------------------------------------------------------------
// binary

VoDataSetElementBinary::VoDataSetElementBinary(const VoDataSetResources& resources,
                                               const VoDataSetParameterMap* parameters,
                                               VoFilePriority::Priority priority, std::uint32_t setHandle,
                                               std::int32_t order, std::uint32_t)
    : VoDataSetElementFile(resources, parameters, priority, setHandle, order),
      m_temporaryPoolName("Unknown"),
      m_package(&m_path, &m_userData, parameters, &m_buffer, &m_byteCount, &m_extraBytes, nullptr) {}

VoDataSetElementBinary::~VoDataSetElementBinary() {
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
    // A buffer the processor never received has no other owner.
    if (!m_handedOver) freeBuffer();
}

VOerrno VoDataSetElementBinary::initialise(Map& map) {
    enum : std::uint32_t { kEnabled, kFilename, kMap, kPool, kProcessor, kUserData, kTemporaryPool, kExtraBytes };
    declareEnabled(map);
    declarePath(map, true);
    declareMapAndPool(map, true);
    declareProcessor(map, true);
    declareUserData(map);
    map.declare(Map::String, "temporaryPool", m_temporaryPoolName.getBuffer(), 32, false);
    map.declare(Map::Uint32, "extrabytes", &m_extraBytes, 0, false);
    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    registerWithTracker("binary", m_path.c_str(), m_userData.c_str());
    if (mapped != VO_EOK) return fail(mapped);
    if (VOerrno result = resolvePool(m_pool, m_poolName.c_str())) return fail(result);
    if (VOerrno result = resolveProcessor()) return fail(result);
    if (has(found, kTemporaryPool)) {
        // A name the directory lacks reads straight into the pool.
        VoErrnoCatch quiet;
        resolvePool(m_temporaryPool, m_temporaryPoolName.c_str());
    }
    if (!has(found, kUserData)) m_userData = m_path.c_str();
    m_package.setPool(m_pool);
    return VO_EOK;
}

VOerrno VoDataSetElementBinary::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(m_package, startLoad);
    if (!startLoad) return result;
    return startRead(m_temporaryPool ? *m_temporaryPool : *m_pool, m_extraBytes);
}

VOerrno VoDataSetElementBinary::process() {
    const std::int32_t state = getState();
    if (state == Processing) {
        if (getError() == VO_EOK) m_handedOver = true;
        return commonProcessStep(m_package);
    }
    if (state != Loading) return commonProcessStep(m_package);
    enterProcessing();
    VOerrno result = takeResult();
    if (result == VO_EOK && m_temporaryPool) {
        const std::uint64_t size = m_byteCount + m_extraBytes;
        void* copy = size <= SIZE_MAX ? m_pool->allocate(static_cast<std::size_t>(size), 1) : nullptr;
        if (copy) {
            if (m_byteCount) std::memcpy(copy, m_buffer.data, static_cast<std::size_t>(m_byteCount));
        } else {
            result = voErrnoSilent(VO_ENOMEM);
        }
        freeBuffer();
        m_buffer = copy ? VoBuffer{static_cast<std::uint8_t*>(copy), size} : VoBuffer{};
        m_bufferPool = m_pool;
    }
    // A failed read leaves nothing for the processor to own.
    if (result != VO_EOK) freeBuffer();
    return commonPostLoad(result);
}

void VoDataSetElementBinary::releasePrepared() {}

// ---------------------------------------------------------------------------
// call

VoDataSetElementCall::VoDataSetElementCall(const VoDataSetResources& resources,
                                           const VoDataSetParameterMap* parameters,
                                           VoFilePriority::Priority priority, std::uint32_t setHandle,
                                           std::int32_t order, std::uint32_t)
    : VoIDataSetElement(resources, parameters, priority, setHandle, order),
      m_package(nullptr, &m_userData, parameters) {
    m_path = "";
    m_userData = "";
}

VOerrno VoDataSetElementCall::initialise(Map& map) {
    declareEnabled(map);
    declareProcessor(map, true);
    declareUserData(map);
    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    registerWithTracker("call", "", m_userData.c_str());
    if (mapped != VO_EOK) return fail(mapped);
    if (VOerrno result = resolveProcessor()) return fail(result);
    return VO_EOK;
}

VOerrno VoDataSetElementCall::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(m_package, startLoad);
    if (!startLoad) return result;
    setState(Loading);
    return VO_EOK;
}

VOerrno VoDataSetElementCall::process() {
    if (getState() != Loading) return commonProcessStep(m_package);
    enterProcessing();
    return commonPostLoad(VO_EOK);
}

// ---------------------------------------------------------------------------
// library

VoDataSetElementLibrary::VoDataSetElementLibrary(const VoDataSetResources& resources,
                                                 const VoDataSetParameterMap* parameters,
                                                 VoFilePriority::Priority priority, std::uint32_t setHandle,
                                                 std::int32_t order, std::uint32_t)
    : VoIDataSetElement(resources, parameters, priority, setHandle, order),
      m_package(&m_path, &m_userData, parameters) {}

VOerrno VoDataSetElementLibrary::initialise(Map& map) {
    enum : std::uint32_t { kEnabled, kFilename, kProcessor, kUserData, kContentID };
    declareEnabled(map);
    declarePath(map, true);
    declareProcessor(map, true);
    declareUserData(map);
    map.declare(Map::String, "contentID", m_contentIDText.getBuffer(), 256, true);
    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    registerWithTracker("library", m_path.c_str(), m_userData.c_str());
    if (mapped != VO_EOK) return fail(mapped);
    // The checked reader: a text shorter than its eight digits is refused.
    if (VoContentID::read(m_contentIDText.c_str(), 256, m_contentID) < 0) return fail(VO_EINVAL);
    if (VOerrno result = resolveProcessor()) return fail(result);
    if (!has(found, kUserData)) m_userData = m_path.c_str();
    return VO_EOK;
}

VOerrno VoDataSetElementLibrary::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(m_package, startLoad);
    if (!startLoad) return result;
    const VOerrno loaded = m_resources.contentManager
                               ? m_resources.contentManager->loadLibrary(m_path.c_str(), m_contentID,
                                                                         m_package.m_library)
                               : voErrnoSilent(VO_ENXIO);
    if (loaded == VO_EOK) {
        setState(Loading);
        return VO_EOK;
    }
    m_errorPackage.setError(loaded);
    enterProcessing();
    if (VOerrno refused = queueForProcessing()) {
        setBusy(false);
        return fail(refused);
    }
    return tracker().elementError(m_handle, voErrnoSilent(loaded));
}

VOerrno VoDataSetElementLibrary::process() {
    if (getState() != Loading) return commonProcessStep(m_package);
    enterProcessing();
    return commonPostLoad(VO_EOK);
}

// ---------------------------------------------------------------------------
// zndx

VoDataSetElementZNDX::VoDataSetElementZNDX(const VoDataSetResources& resources,
                                           const VoDataSetParameterMap* parameters,
                                           VoFilePriority::Priority priority, std::uint32_t setHandle,
                                           std::int32_t order, std::uint32_t)
    : VoIDataSetElement(resources, parameters, priority, setHandle, order),
      m_package(&m_path, &m_userData, parameters, &m_database) {}

VoDataSetElementZNDX::~VoDataSetElementZNDX() {
    // The job writes the database id into this element.
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
}

VOerrno VoDataSetElementZNDX::initialise(Map& map) {
    enum : std::uint32_t { kEnabled, kFilename, kMap, kPool, kProcessor, kUserData };
    declareEnabled(map);
    declarePath(map, true);
    declareMapAndPool(map, false);
    declareProcessor(map, true);
    declareUserData(map);
    map.declare(Map::Bool, "bindAfterLoad", &m_bindAfterLoad, 0, false);
    map.declare(Map::Bool, "bindIndicesAfterLoad", &m_bindIndicesAfterLoad, 0, false);
    map.declare(Map::Bool, "bindTexturesAfterLoad", &m_bindTexturesAfterLoad, 0, false);
    map.declare(Map::Bool, "allocFromStreamingPool", &m_allocFromStreamingPool, 0, false);
    map.declare(Map::String, "replaceDatabase", m_replaceDatabaseName.getBuffer(), 256, false);
    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    registerWithTracker("zndx", m_path.c_str(), m_userData.c_str());
    if (mapped != VO_EOK) return fail(mapped);
    if (VOerrno result = resolveProcessor()) return fail(result);
    if (!has(found, kUserData)) m_userData = m_path.c_str();
    if (!has(found, kMap)) return VO_EOK;
    if (!m_resources.manager || !m_resources.manager->findMemoryMap(m_mapName.c_str()))
        return fail(VO_EINVAL);
    if (!has(found, kPool)) return fail(VO_ENOATTR);
    if (VOerrno result = resolvePool(m_pool, m_poolName.c_str())) return fail(result);
    return VO_EOK;
}

VOerrno VoDataSetElementZNDX::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(m_package, startLoad);
    if (!startLoad) return result;
    if (!m_replaceDatabase && !m_replaceDatabaseName.isEmpty())
        m_replaceDatabase = ZNDX::PDatabase::create(m_replaceDatabaseName.c_str(), "", nullptr);
    if (!m_resources.zndxStorageInterface) return fail(VO_ENOMEM);
    const bool streaming = m_allocFromStreamingPool;
    m_op = m_resources.zndxStorageInterface->read(
        m_path.c_str(), m_pool, m_database, m_replaceDatabase, m_bindAfterLoad, m_bindIndicesAfterLoad,
        m_bindTexturesAfterLoad, streaming ? m_resources.streamingAllocate : nullptr,
        streaming ? m_resources.streamingDeallocate : nullptr, true, m_priority, m_handle);
    if (!m_op) return fail(VO_ENOMEM);
    setState(Loading);
    return VO_EOK;
}

VOerrno VoDataSetElementZNDX::pollLoadStatus() {
    if (VOerrno refused = checkPollState()) return refused;
    if (!m_op) return VO_EOK;
    if (m_op->wait(0) == VO_ETIMEDOUT) return VO_EINPROGRESS;
    return m_op->m_result;
}

VOerrno VoDataSetElementZNDX::process() {
    if (getState() == Loading) return postLoad();
    return commonProcessStep(m_package);
}

VOerrno VoDataSetElementZNDX::postLoad() {
    enterProcessing();
    VOerrno result = VO_EINPROGRESS;
    if (m_op && m_op->wait(0) == VO_EOK) result = m_op->m_result;
    m_op = nullptr;
    if (result == VO_EOK) return commonPostLoad(VO_EOK);

    // The processor hears of the failed load at once, on this thread.
    m_errorPackage.setError(result);
    const VOerrno answer = callProcess(m_errorPackage);
    if (answer == VO_EINPROGRESS) return commonPostLoad(result);
    return endProcessed(answer);
}

// ---------------------------------------------------------------------------
// xml, xmlreader, xmltree

VOerrno VoDataSetElementXmlBase::initialiseAs(Map& map, const char* kind) {
    enum : std::uint32_t { kEnabled, kFilename, kMap, kPool, kProcessor, kUserData };
    declareEnabled(map);
    declarePath(map, true);
    declareMapAndPool(map, true);
    declareProcessor(map, true);
    declareUserData(map);
    declareOwn(map);
    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    registerWithTracker(kind, m_path.c_str(), m_userData.c_str());
    if (mapped != VO_EOK) return fail(mapped);
    if (VOerrno result = resolvePool(m_pool, m_poolName.c_str())) return fail(result);
    if (VOerrno result = resolveProcessor()) return fail(result);
    if (!has(found, kUserData)) m_userData = m_path.c_str();
    return VO_EOK;
}

VOerrno VoDataSetElementXmlBase::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(kindPackage(), startLoad);
    if (!startLoad) return result;
    return startRead(*m_pool, 1);
}

VOerrno VoDataSetElementXmlBase::process() {
    if (getState() != Loading) return commonProcessStep(kindPackage());
    enterProcessing();
    VOerrno result = takeResult();
    if (result == VO_EOK) {
        if (!m_buffer.data || m_buffer.size <= m_byteCount) {
            result = voErrnoSilent(VO_EIO);
        } else {
            reinterpret_cast<char*>(m_buffer.data)[m_byteCount] = 0;
            result = prepare();
        }
    }
    if (result != VO_EOK) releasePrepared();
    return commonPostLoad(result);
}

VoDataSetElementXml::VoDataSetElementXml(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                                         VoFilePriority::Priority priority, std::uint32_t setHandle,
                                         std::int32_t order, std::uint32_t)
    : VoDataSetElementXmlBase(resources, parameters, priority, setHandle, order),
      m_package(&m_path, &m_userData, parameters, &m_factory) {}

VoDataSetElementXml::~VoDataSetElementXml() {
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
    m_factory.close();
    freeBuffer();
}

VOerrno VoDataSetElementXml::prepare() {
    if (m_byteCount + 1 > 0xFFFFFFFFull) return voErrnoSilent(VO_E2BIG);
    if (m_factory.open(VoXmlTreeFactoryPool::getPool(), m_buffer.data,
                       static_cast<unsigned long>(m_byteCount + 1)) != VO_EOK)
        return voErrnoSilent(VO_EIO);
    return VO_EOK;
}

VoDataSetElementXmlReader::VoDataSetElementXmlReader(const VoDataSetResources& resources,
                                                     const VoDataSetParameterMap* parameters,
                                                     VoFilePriority::Priority priority, std::uint32_t setHandle,
                                                     std::int32_t order, std::uint32_t)
    : VoDataSetElementXmlBase(resources, parameters, priority, setHandle, order),
      m_package(&m_path, &m_userData, parameters, &m_reader) {}

VoDataSetElementXmlReader::~VoDataSetElementXmlReader() {
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
    releasePrepared();
}

void VoDataSetElementXmlReader::declareOwn(Map& map) {
    map.declare(Map::Ulong, "readerstack", &m_readerStack, 0, false);
}

VOerrno VoDataSetElementXmlReader::prepare() {
    m_stream = VoStreamMemoryRO(m_buffer.data, m_byteCount);
    void* memory = m_resources.workingPool->allocate(sizeof(VoXmlTextOrBinaryReader), alignof(VoXmlTextOrBinaryReader));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    m_reader = ::new (memory)
        VoXmlTextOrBinaryReader(m_stream, *m_pool, static_cast<unsigned long>(m_readerStack));
    return VO_EOK;
}

void VoDataSetElementXmlReader::releasePrepared() {
    if (m_reader) {
        m_reader->~VoXmlReader();
        m_resources.workingPool->deallocate(m_reader);
        m_reader = nullptr;
    }
    m_stream = VoStreamMemoryRO();
    freeBuffer();
}

VoDataSetElementXmlTree::VoDataSetElementXmlTree(const VoDataSetResources& resources,
                                                 const VoDataSetParameterMap* parameters,
                                                 VoFilePriority::Priority priority, std::uint32_t setHandle,
                                                 std::int32_t order, std::uint32_t)
    : VoDataSetElementXmlBase(resources, parameters, priority, setHandle, order),
      m_package(&m_path, &m_userData, parameters, &m_tree) {}

VoDataSetElementXmlTree::~VoDataSetElementXmlTree() {
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
    releasePrepared();
}

void VoDataSetElementXmlTree::declareOwn(Map& map) {
    map.declare(Map::Ulong, "readerstack", &m_readerStack, 0, false);
    map.declare(Map::Ulong, "treestack", &m_treeStack, 0, false);
}

VOerrno VoDataSetElementXmlTree::prepare() {
    VoStreamMemoryRO stream(m_buffer.data, m_byteCount);
    VoXmlTextOrBinaryReader reader(stream, *m_resources.workingPool, static_cast<unsigned long>(m_readerStack));
    void* memory = m_resources.workingPool->allocate(sizeof(VoXmlTree), alignof(VoXmlTree));
    if (!memory) return voErrnoSilent(VO_ENOMEM);
    m_tree = ::new (memory) VoXmlTree(*m_pool, static_cast<unsigned long>(m_treeStack), true);
    return m_tree->parseDocument(reader);
}

void VoDataSetElementXmlTree::releasePrepared() {
    if (m_tree) {
        m_tree->~VoXmlTree();
        m_resources.workingPool->deallocate(m_tree);
        m_tree = nullptr;
    }
    freeBuffer();
}

}  // namespace vorn
