#include "core/memory/VoMemoryMapDirectory.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "core/kernel/VoSingleton.h"
#include "core/memory/VoAllocatorFactory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTreeFactory.h"

namespace vorn {

namespace {

const char kMemoryMap[] = "memorymap";
const char kMemoryPool[] = "memorypool";
const char kOverride[] = "override";
const char kPlatform[] = "win";

bool virtualMemoryAllowed() { return VoSingleton<VirtualMemoryAllowed>::it().m_allowed; }

// "1" sets, "0" clears, anything else leaves the option.
void readSwitch(const VoXmlTreeIterator& element, const char* name, bool& option) {
    const char* text = element.getAttribute(name);
    if (!text) return;
    if (std::strcmp(text, "1") == 0) option = true;
    if (std::strcmp(text, "0") == 0) option = false;
}

bool readAlign(const VoXmlTreeIterator& element, std::uint64_t& align) {
    const char* text = element.getAttribute("align");
    if (!text) return false;
    // Widened with its sign, as the element's integer always was.
    align = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::strtol(text, nullptr, 0)));
    return true;
}

}  // namespace

// ---- pool attributes ----------------------------------------------------------------

namespace {

// The number and its kb / mb scaling in 64 bits; false when either overflows.
bool parseScaled(const char* text, std::int64_t& value) {
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 0);
    if (errno == ERANGE) return false;
    std::int64_t scale = 1;
    if ((end[0] == 'K' || end[0] == 'k') && (end[1] == 'B' || end[1] == 'b')) scale = 1024;
    if ((end[0] == 'M' || end[0] == 'm') && (end[1] == 'B' || end[1] == 'b')) scale = 1048576;
    if (number > std::numeric_limits<std::int64_t>::max() / scale ||
        number < std::numeric_limits<std::int64_t>::min() / scale)
        return false;
    value = static_cast<std::int64_t>(number) * scale;
    return true;
}

}  // namespace

bool PoolAttributes::parseSize(const char* text, std::int64_t& value) {
    std::int64_t parsed = 0;
    if (!text || !parseScaled(text, parsed) || parsed < 0) return false;
    value = parsed;
    return true;
}

bool PoolAttributes::calculateSize(const VoXmlTreeIterator& element, std::uint64_t& size, bool* refused) {
    const char* text = element.getAttribute("size");
    if (!text) return false;
    std::int64_t value = 0;
    if (!parseSize(text, value)) {
        if (refused) *refused = true;
        return false;
    }
    size = static_cast<std::uint64_t>(value);
    return true;
}

bool PoolAttributes::calculateMinMax(const VoXmlTreeIterator& element, std::uint64_t& min, std::uint64_t& max) {
    for (auto [name, target] : {std::pair<const char*, std::uint64_t*>{"min", &min}, {"max", &max}}) {
        const char* text = element.getAttribute(name);
        std::int64_t value = 0;
        if (!text || !parseScaled(text, value)) return false;
        if (value >= 0) *target = static_cast<std::uint64_t>(value);
    }
    return true;
}

PoolAttributes::PoolAttributes(const VoXmlTreeIterator& element) {
    voStrCopy(m_typeName, element.getAttribute("type") ? element.getAttribute("type") : "", kTypeNameCapacity);
    voStrCopy(m_poolName, element.getAttribute("name") ? element.getAttribute("name") : "", kPoolNameCapacity);
    calculateSize(element, m_size, &m_sizeRefused);
    readAlign(element, m_align);
    if (virtualMemoryAllowed()) {
        const char* text = element.getAttribute("virtual");
        if (text && std::strcmp(text, "1") == 0) m_virtual = true;
    }
    if (const char* text = element.getAttribute("shared"); text && std::strcmp(text, "0") == 0) m_shared = false;
    for (auto [name, option] : {std::pair<const char*, bool*>{"assertOnFail", &m_assertOnFail},
                                {"boundsCheck", &m_boundsCheck},
                                {"breakFailure", &m_breakFailure}}) {
        const char* text = element.getAttribute(name);
        if (text && std::strcmp(text, "1") == 0) *option = true;
    }
    for (VoXmlTreeIterator over = element.enumChildren(VoXmlTreeNodeType::Element, kOverride); over.isValid();
         ++over) {
        const char* platform = over.getAttribute("platform");
        if (!platform || std::strcmp(platform, kPlatform) != 0) continue;
        calculateSize(over, m_size, &m_sizeRefused);
        readAlign(over, m_align);
        if (const char* type = over.getAttribute("type")) voStrCopy(m_typeName, type, kTypeNameCapacity);
        if (virtualMemoryAllowed()) readSwitch(over, "virtual", m_virtual);
        readSwitch(over, "shared", m_shared);
        readSwitch(over, "assertOnFail", m_assertOnFail);
        readSwitch(over, "boundsCheck", m_boundsCheck);
        readSwitch(over, "breakFailure", m_breakFailure);
    }
}

// ---- directory ----------------------------------------------------------------------

VoMemoryMapDirectory::VoMemoryMapDirectory(VoIAllocPool& objectPool, VoVirtualMemoryManager* manager,
                                           VoIAllocPool* virtualParentPool, VoIAllocTracker* tracker,
                                           bool assertAllowed, const char* fileName)
    : m_rootPool(VoMemorySystem::getSingleton()),
      m_objectPool(objectPool),
      m_factories(objectPool),
      m_virtualMemoryManager(manager),
      m_virtualParentPool(virtualParentPool),
      m_tracker(tracker),
      m_rootPools(objectPool),
      m_childPools(objectPool),
      m_records(objectPool),
      m_fileName(fileName) {
    for (std::size_t i = 0; i < s_defaultAllocatorCount; ++i) {
        s_defaultAllocators[i]->m_assertAllowed = assertAllowed;
        addFactory(*s_defaultAllocators[i]);
    }
}

VoMemoryMapDirectory::~VoMemoryMapDirectory() {
    for (MemoryPoolInfo* record : m_records) {
        record->~MemoryPoolInfo();
        m_objectPool.deallocate(record);
    }
    if (m_directory) {
        m_directory->~VoDirectory();
        m_objectPool.deallocate(m_directory);
    }
}

VOerrno VoMemoryMapDirectory::fail(VOerrno code, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    voStrSprintfArgs(m_lastError, kErrorCapacity, format, arguments);
    va_end(arguments);
    return code;
}

VOerrno VoMemoryMapDirectory::addFactory(VoAllocatorFactory& factory) {
    if (findFactory(factory.getTypeName())) return VO_EEXIST;
    return m_factories.pushBack(&factory);
}

VoAllocatorFactory* VoMemoryMapDirectory::findFactory(const char* typeName) const {
    if (!typeName) return nullptr;
    for (VoAllocatorFactory* factory : m_factories)
        if (std::strcmp(factory->getTypeName(), typeName) == 0) return factory;
    return nullptr;
}

VoIAllocPool* VoMemoryMapDirectory::getPoolByName(const char* name) {
    if (!m_directory) return nullptr;
    auto* record = static_cast<MemoryPoolInfo*>(m_directory->findObject(name));
    return record ? record->m_pool : nullptr;
}

VOerrno VoMemoryMapDirectory::readXML(const char* path, VoStorageManager& storage) {
    VoBuffer buffer;
    // One spare byte behind the data for the terminator.
    VoStorageOpRef op = storage.allocRead(path, m_objectPool, buffer, 0, 0, VoFilePriority::high, 1, 16, 0xFFFFFFFFu);
    if (!op) return voErrnoSilent(fail(VO_ENOMEM, "%s: the read could not be started", path ? path : ""));
    if (op->wait(VO_INFINITE) == VO_ETIMEDOUT)
        return voErrnoSilent(fail(VO_EINPROGRESS, "%s: the read did not end", path));
    if (op->m_result != VO_EOK) {
        if (buffer.data) m_objectPool.deallocate(buffer.data);
        return voErrnoSilent(fail(op->m_result, "%s cannot be read (%s)", path, voErrnoString(op->m_result)));
    }
    const std::uint64_t size = op->m_byteCount;
    VOerrno result;
    if (!buffer.data || buffer.size < size + 1) {
        result = voErrnoSilent(fail(VO_EIO, "%s: the read gave no room for the terminator", path));
    } else {
        buffer.data[size] = 0;
        result = parseTerminated(reinterpret_cast<const char*>(buffer.data), size);
    }
    if (buffer.data) m_objectPool.deallocate(buffer.data);
    return result;
}

VOerrno VoMemoryMapDirectory::parseDocument(const void* data, std::size_t size) {
    if (!data) return voErrnoSilent(fail(VO_EINVAL, "no document"));
    // The text with a terminator after it, as a file read gives it.
    auto* text = static_cast<char*>(m_objectPool.allocate(size + 1, 16));
    if (!text) return voErrnoSilent(fail(VO_ENOMEM, "no memory for the document (%zu bytes)", size));
    std::memcpy(text, data, size);
    text[size] = 0;
    const VOerrno result = parseTerminated(text, size);
    m_objectPool.deallocate(text);
    return result;
}

VOerrno VoMemoryMapDirectory::parseTerminated(const char* text, std::size_t size) {
    VoXmlTreeFactory factory;
    if (factory.open(VoXmlTreeFactoryPool::getPool(), text, size + 1) != VO_EOK)
        return voErrnoSilent(fail(VO_EDOOFUS, "the document is not xml the tree factory can open"));
    // Past anything before the root element (comments).
    VoXmlTreeIterator root = factory.getIterator();
    while (root.isValid() && root.getName() && root.getName()[0] == '#') ++root;
    return parseLoadedData(root);
}

VOerrno VoMemoryMapDirectory::parseLoadedData(VoXmlTreeIterator& root) {
    m_lastError[0] = 0;
    const char* rootName = root.getName();
    if (!rootName || std::strcmp(rootName, kMemoryMap) != 0)
        return fail(VO_EDOOFUS, "the root element is <%s>, not <memorymap>", rootName ? rootName : "");
    if (m_directory) return voErrnoSilent(fail(VO_EDOOFUS, "map %s: a document was parsed already", getMapName()));
    void* memory = m_objectPool.allocate(sizeof(VoDirectory), alignof(VoDirectory));
    if (!memory) return voErrnoSilent(fail(VO_ENOMEM, "no memory for the pool names"));
    m_directory = new (memory) VoDirectory(&m_objectPool, kNameTableMemory, kNameStringMemory);
    const char* name = root.getAttribute("name");
    if (!name) return voErrnoSilent(fail(VO_EDOOFUS, "<memorymap> has no name"));
    m_mapName = name;
    return parseElementsRecursive(root, m_rootPool);
}

VOerrno VoMemoryMapDirectory::parseElementsRecursive(const VoXmlTreeIterator& parentElement, VoIAllocPool* parent) {
    for (VoXmlTreeIterator element = parentElement.enumChildren(VoXmlTreeNodeType::Element, kMemoryPool);
         element.isValid(); ++element) {
        VoIAllocPool* pool = nullptr;
        if (VOerrno result = createPool(pool, parent, element)) return result;
        VOerrno listed = parent == m_rootPool ? m_rootPools.pushBack(pool) : m_childPools.pushBack({pool, parent});
        if (listed != VO_EOK) return fail(VO_ENOMEM, "no memory to list pool %s", pool->getName());
        if (VOerrno result = parseElementsRecursive(element, pool)) return result;
    }
    return VO_EOK;
}

VOerrno VoMemoryMapDirectory::createPool(VoIAllocPool*& pool, VoIAllocPool* parent, VoXmlTreeIterator& element) {
    PoolAttributes attributes(element);
    if (attributes.m_sizeRefused) {
        const char* size = element.getAttribute("size");
        return fail(VO_EDOOFUS, "map %s, pool %s: size \"%s\" is negative or too large", getMapName(),
                    attributes.m_poolName, size ? size : "(override)");
    }

    bool tracking = m_trackAll;
    VoXmlTreeIterator track = element.enumChildren(VoXmlTreeNodeType::Attribute, "track");
    if (track.isValid()) {
        track.getValue(tracking);
        int number = 0;
        if (!tracking && track.getValue(number) == VO_EOK && number == 1) tracking = true;
    }
    attributes.m_track = tracking;

    if (m_sizeOverride != 0 && m_sizeOverrideName && std::strcmp(attributes.m_poolName, m_sizeOverrideName) == 0)
        attributes.m_size = m_sizeOverride;

    VoAllocatorFactory* factory = findFactory(attributes.m_typeName);
    if (!factory)
        return fail(VO_EDOOFUS, "map %s, pool %s: no allocator of type \"%s\"", getMapName(), attributes.m_poolName,
                    attributes.m_typeName);

    if (parent == m_rootPool && attributes.m_virtual) {
        VoIAllocPool& virtualParent = m_virtualParentPool ? *m_virtualParentPool : *m_rootPool;
        pool = factory->create(m_objectPool, virtualParent, element, *this, m_virtualMemoryManager, attributes);
    } else {
        pool = factory->create(m_objectPool, *parent, element, *this, nullptr, attributes);
    }
    if (!pool)
        return fail(VO_EDOOFUS, "map %s, pool %s: the %s allocator refused it (size %llu, align %llu)", getMapName(),
                    attributes.m_poolName, attributes.m_typeName,
                    static_cast<unsigned long long>(attributes.m_size),
                    static_cast<unsigned long long>(attributes.m_align));

    if (tracking) pool->setTracker(m_tracker);
    pool->setName(attributes.m_poolName);

    void* memory = m_objectPool.allocate(sizeof(MemoryPoolInfo), alignof(MemoryPoolInfo));
    if (!memory || m_records.reserve(m_records.size() + 1) != VO_EOK) {
        if (memory) m_objectPool.deallocate(memory);
        return fail(VO_ENOMEM, "map %s, pool %s: no memory for its record", getMapName(), attributes.m_poolName);
    }
    char name[PoolAttributes::kPoolNameCapacity];
    voStrCopy(name, attributes.m_poolName, sizeof name);
    m_records.pushBack(new (memory) MemoryPoolInfo(m_directory, name, pool, factory));
    return VO_EOK;
}

}  // namespace vorn
