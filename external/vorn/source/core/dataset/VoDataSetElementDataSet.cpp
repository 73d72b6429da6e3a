#include "core/dataset/VoDataSetElementDataSet.h"

#include <cstring>
#include <new>

#include "core/dataset/VoDataSet.h"
#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/kernel/VoStreamMemory.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/storage/VoStorageManager.h"
#include "core/xml/VoXmlTextOrBinaryReader.h"

namespace vorn {

namespace {

constexpr std::uint32_t kReaderSize = 768;
constexpr const char* kKind = "dataset";

enum Slot : std::uint32_t { kEnabled, kFilename, kMap, kPool, kTokens, kParameters, kProcessor, kUserData };

bool has(std::uint32_t found, Slot slot) { return (found & (1u << slot)) != 0; }

VOerrno copyParameters(const VoDataSetParameterMap* from, VoDataSetParameterMap& to) {
    if (!from) return VO_EOK;
    VOerrno result = VO_EOK;
    for (const auto& entry : *from)
        if (VOerrno inserted = to.insert(entry)) result = inserted;
    return result;
}

}  // namespace

const VoDataSetElementDataSet::Allocator VoDataSetElementDataSet::s_allocator;

VoDataSetElementDataSet::VoDataSetElementDataSet(const VoDataSetResources& resources,
                                                 const VoDataSetParameterMap* parameters,
                                                 VoFilePriority::Priority priority, std::uint32_t setHandle,
                                                 std::int32_t order, std::uint32_t depth)
    : VoIDataSetElement(resources, parameters, priority, setHandle, order),
      m_tokens(*resources.workingPool, 8, 65535, 4.0f, true),
      m_ownParameters(*resources.workingPool, 8, 65535, 4.0f, true),
      m_package(&m_path, &m_userData, &m_ownParameters),
      m_depth(depth) {}

VoDataSetElementDataSet::VoDataSetElementDataSet(const char* name, VoIAllocPool& pool,
                                                 const VoDataSetResources& resources,
                                                 VoFilePriority::Priority priority, const VoDataSetTokenMap* tokens,
                                                 const VoDataSetParameterMap* parameters, bool ordered)
    : VoIDataSetElement(resources, nullptr, priority, resources.tracker->getInvalidSetHandle(), 0),
      m_pool(&pool),
      m_tokens(*resources.workingPool, 8, 65535, 4.0f, true),
      m_ownParameters(*resources.workingPool, 8, 65535, 4.0f, true),
      m_package(&m_path, &m_userData, &m_ownParameters),
      m_ordered(ordered),
      m_requested(true),
      m_depth(0) {
    if (tokens)
        for (const auto& entry : *tokens) m_tokens.insert(entry);
    copyParameters(parameters, m_ownParameters);
    m_path = name ? name : "";
    m_userData = "";
    m_handle = tracker().registerElement(m_setHandle, kKind, kKind, m_path.c_str(), "");
}

VoDataSetElementDataSet::~VoDataSetElementDataSet() {
    // A read still under way writes the buffer record: let it end first.
    if (m_op) m_op->wait(VO_INFINITE);
    m_op = nullptr;
    discardSet();
    freeBuffer();
}

void VoDataSetElementDataSet::freeBuffer() {
    if (m_buffer.data && m_pool) m_pool->deallocate(m_buffer.data);
    m_buffer = VoBuffer{};
}

void VoDataSetElementDataSet::discardSet() {
    if (!m_set) return;
    m_set->~VoDataSet();
    m_resources.workingPool->deallocate(m_set);
    m_set = nullptr;
}

void VoDataSetElementDataSet::finishSet() {
    if (m_set) m_set->setFinished(true);
}

VOerrno VoDataSetElementDataSet::parseTokens(const char* text) {
    char copy[VoDataSetElementAttributeMap::kValueCapacity];
    voStrCopy(copy, text ? text : "", sizeof(copy));
    char* p = copy;
    while (*p) {
        while (*p == ',' || *p == ';' || *p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        char* piece = p;
        while (*p && *p != ',' && *p != ';' && *p != ' ' && *p != '\t') ++p;
        if (*p) *p++ = 0;
        char* equals = std::strchr(piece, '=');
        if (!equals) return voErrnoSilent(VO_EINVAL);
        *equals = 0;
        if (std::strlen(piece) > 31 || std::strlen(equals + 1) > 31) return voErrnoSilent(VO_ERANGE);
        if (VOerrno result = m_tokens.insert({VoStringStatic<32u>(piece), VoStringStatic<32u>(equals + 1)}))
            return result;
    }
    return VO_EOK;
}

VOerrno VoDataSetElementDataSet::initialise(VoDataSetElementAttributeMap& map) {
    m_path = "Unknown";
    m_userData = "Unknown";
    declareEnabled(map);
    declarePath(map, false);
    declareMapAndPool(map, false);
    map.declare(VoDataSetElementAttributeMap::String, "tokens", m_tokensText.getBuffer(), 256, false);
    map.declare(VoDataSetElementAttributeMap::String, "parameters", m_parametersText.getBuffer(), 256, false);
    declareProcessor(map, false);
    declareUserData(map);

    std::uint32_t found = 0;
    const VOerrno mapped = mapAttributes(map, found);
    m_handle = tracker().registerElement(m_setHandle, kKind, kKind, m_path.c_str(), "");
    if (mapped != VO_EOK) return fail(mapped);
    // A definition naming itself, directly or through others, ends here.
    if (m_depth >= kNestingLimit) return fail(VO_ELOOP);

    if (has(found, kFilename)) {
        if (!has(found, kMap)) return fail(VO_ENOATTR);
        if (!m_resources.manager || !m_resources.manager->findMemoryMap(m_mapName.c_str())) return fail(VO_EINVAL);
        if (!has(found, kPool)) return fail(VO_ENOATTR);
        if (VOerrno result = resolvePool(m_pool, m_poolName.c_str())) return fail(result);
        if (has(found, kTokens))
            if (VOerrno result = parseTokens(m_tokensText.c_str())) return fail(result);
        const VOerrno parameters = has(found, kParameters)
                                       ? parseParameters(m_parametersText.c_str(), m_parameters, m_ownParameters)
                                       : copyParameters(m_parameters, m_ownParameters);
        if (parameters != VO_EOK) return fail(parameters);
        if (has(found, kProcessor)) {
            if (VOerrno result = resolveProcessor()) return fail(result);
            if (!has(found, kUserData)) m_userData = m_path.c_str();
        }
        return VO_EOK;
    }

    // Inline: the children of this node are the nested set.
    if (VOerrno result = copyParameters(m_parameters, m_ownParameters)) return fail(result);
    if (has(found, kProcessor)) {
        if (resolveProcessor() == VO_EOK) {
            if (!has(found, kUserData)) m_userData = m_path.c_str();
        }
    }
    void* memory = m_resources.workingPool->allocate(sizeof(VoDataSet), alignof(VoDataSet));
    if (!memory) return fail(VO_ENOMEM);
    m_set = ::new (memory) VoDataSet(m_resources, m_depth + 1);
    if (VOerrno result = m_set->initialise(map.getReader(), map.getTokenMap(), &m_ownParameters, m_priority, "",
                                           getOrder()))
        return fail(result);
    m_inlinePending = true;
    setState(Processing);
    return VO_EOK;
}

void VoDataSetElementDataSet::onRegistered(std::int32_t order) {
    if (!m_inlinePending) return;
    m_inlinePending = false;
    setOrder(order);
    queueAndRegister();
}

VOerrno VoDataSetElementDataSet::queueAndRegister() {
    if (VOerrno result = queueForProcessing()) {
        // Nothing of the nested set has started: it goes with the element.
        discardSet();
        if (m_processor) setBusy(false);
        return fail(result);
    }
    if (m_set) m_set->registerElements(getOrder());
    return VO_EOK;
}

VOerrno VoDataSetElementDataSet::beginLoad() {
    bool startLoad = false;
    const VOerrno result = commonBeginLoad(m_package, startLoad);
    if (!startLoad) return result;
    if (!m_resources.storageManager || !m_pool) return fail(VO_ENOMEM);
    m_op = m_resources.storageManager->allocRead(m_path.c_str(), *m_pool, m_buffer, 0, 0, m_priority, 1, 16,
                                                 m_handle);
    if (!m_op) return fail(VO_ENOMEM);
    setState(Loading);
    return VO_EOK;
}

VOerrno VoDataSetElementDataSet::pollLoadStatus() {
    const std::int32_t state = getState();
    if (state != Loading && state != Processing) return tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
    if (!m_op) return VO_EOK;
    if (m_op->wait(0) == VO_ETIMEDOUT) return VO_EINPROGRESS;
    return m_op->m_result;
}

VOerrno VoDataSetElementDataSet::process() {
    const std::int32_t state = getState();
    if (state == Loading) return postLoad();
    if (state == Processing) return processStep();
    return tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
}

VOerrno VoDataSetElementDataSet::postLoad() {
    setState(Processing);
    if (m_processor) setBusy(true);
    tracker().beginProcess(m_handle);
    VOerrno result = VO_EINPROGRESS;
    if (m_op && m_op->wait(0) == VO_EOK) result = m_op->m_result;
    if (m_op) m_byteCount = m_op->m_byteCount;
    m_op = nullptr;

    if (result == VO_EOK) {
        if (m_byteCount > 0xFFFFFFFFull || !m_buffer.data || m_buffer.size <= m_byteCount) {
            freeBuffer();
            if (m_processor) setBusy(false);
            return fail(m_byteCount > 0xFFFFFFFFull ? VO_E2BIG : VO_EIO);
        }
        reinterpret_cast<char*>(m_buffer.data)[m_byteCount] = 0;
        const VOerrno parsed =
            processDefinition(reinterpret_cast<const char*>(m_buffer.data), static_cast<std::uint32_t>(m_byteCount));
        freeBuffer();
        if (parsed != VO_EOK) return parsed;
        tracker().deferProcess(m_handle);
        return queueAndRegister();
    }
    if (!m_processor) return fail(result);

    m_errorPackage.setError(result);
    const VOerrno answer = callProcess(m_errorPackage);
    if (answer == VO_EINPROGRESS) {
        tracker().deferProcess(m_handle);
        return queueAndRegister();
    }
    return endProcessed(answer);
}

VOerrno VoDataSetElementDataSet::processDefinition(const char* text, std::uint32_t size) {
    if (m_depth >= kNestingLimit) {
        if (m_processor) setBusy(false);
        return fail(VO_ELOOP);
    }
    discardSet();
    void* memory = m_resources.workingPool->allocate(sizeof(VoDataSet), alignof(VoDataSet));
    if (!memory) {
        if (m_processor) setBusy(false);
        return fail(VO_ENOMEM);
    }
    m_set = ::new (memory) VoDataSet(m_resources, m_depth + 1);

    VOerrno result = VO_EOK;
    {
        VoStreamMemoryRO stream(text, size);
        VoXmlTextOrBinaryReader reader(stream, *m_resources.workingPool, kReaderSize);
        result = reader.documentBegin();
        if (result == VO_EOK) {
            VoXmlNode node;
            result = reader.nodeFind(node, VoXmlNodeType::Element);
            if (result == VO_ENOMSG) result = VO_EINVAL;
            if (result == VO_EOK && std::strcmp(node.text, "dataset") != 0) result = VO_EINVAL;
            if (result == VO_EOK)
                result = m_set->initialise(reader, &m_tokens, &m_ownParameters, m_priority, m_path.c_str(),
                                           getOrder());
            if (result == VO_EOK) result = reader.nodeEnd();
            if (result == VO_EOK) result = reader.documentEnd();
        }
    }
    if (result != VO_EOK) {
        // Nothing of a definition that does not read to its end loads.
        discardSet();
        if (m_processor) setBusy(false);
        return fail(result);
    }
    return VO_EOK;
}

VOerrno VoDataSetElementDataSet::beginProcessing(const char* text, std::uint32_t size) {
    m_requested = false;
    if (getState() != Idle) return tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
    setState(Processing);
    tracker().beginProcess(m_handle);
    if (VOerrno result = processDefinition(text, size)) return result;
    return queueAndRegister();
}

VOerrno VoDataSetElementDataSet::processStep() {
    tracker().resumeProcess_fromThread(m_handle);
    VOerrno status = getError();
    if (status == VO_EOK && m_set) status = m_set->wait(0);
    if (status == VO_ETIMEDOUT) return VO_EOK;

    // The processing thread raises the signal once it drops the element:
    // raising it here would let a waiter reap the element under that thread.
    if (status == VO_EOK) {
        if (m_processor) {
            const VOerrno answer = callProcess(m_package);
            if (answer == VO_EINPROGRESS) {
                tracker().deferProcess_fromThread(m_handle);
                return VO_EOK;
            }
            if (answer != VO_EOK) {
                finishSet();
                setBusy(false);
                setFailed(answer);
                return tracker().elementError(m_handle, voErrnoSilent(answer));
            }
        }
        finishSet();
        if (m_processor) setBusy(false);
        tracker().endProcess_fromThread(m_handle);
        setState(Complete);
        return VO_EOK;
    }

    if (m_processor) {
        m_errorPackage.setError(status);
        const VOerrno answer = callProcess(m_errorPackage);
        if (answer == VO_EINPROGRESS) {
            tracker().deferProcess_fromThread(m_handle);
            return VO_EOK;
        }
        finishSet();
        setBusy(false);
        if (answer == VO_EOK) {
            tracker().endProcess_fromThread(m_handle);
            setState(Complete);
            return VO_EOK;
        }
        setFailed(answer);
        return tracker().elementError(m_handle, voErrnoSilent(answer));
    }
    finishSet();
    setFailed(status);
    return tracker().elementError(m_handle, voErrnoSilent(status));
}

}  // namespace vorn
