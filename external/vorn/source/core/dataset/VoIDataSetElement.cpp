#include "core/dataset/VoIDataSetElement.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoDataSetMonitor.h"
#include "core/dataset/VoDataSetTracker.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/xml/VoXmlReader.h"

namespace vorn {

namespace {

constexpr std::size_t kNameCapacity = 32;

bool startsWithIgnoringCase(const char* text, const char* prefix) { return voStrIStartsWith(text, prefix); }

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return *a == *b;
}

bool isSeparator(char c, const char* separators) { return c != 0 && std::strchr(separators, c) != nullptr; }

// Splits `text` (copied, at most 255 characters) at any of `separators`
// and calls `piece` for each non-empty piece until it returns non-zero.
template <class Piece>
VOerrno forEachPiece(const char* text, const char* separators, Piece piece) {
    char copy[VoDataSetElementAttributeMap::kValueCapacity];
    voStrCopy(copy, text ? text : "", sizeof(copy));
    char* p = copy;
    while (*p) {
        while (isSeparator(*p, separators)) ++p;
        if (!*p) break;
        char* start = p;
        while (*p && !isSeparator(*p, separators)) ++p;
        if (*p) *p++ = 0;
        if (VOerrno result = piece(start)) return result;
    }
    return VO_EOK;
}

// strtoul as a 32-bit unsigned long reads it: a leading minus negates.
VOerrno readUnsigned32(const char* text, std::uint32_t& out) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+') {
        out = 0;
        return VO_EOK;
    }
    errno = 0;
    const unsigned long long value = std::strtoull(p, nullptr, 0);
    if (errno == ERANGE || value > 0xFFFFFFFFull) return VO_ERANGE;
    out = negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value))
                   : static_cast<std::uint32_t>(value);
    return VO_EOK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Attribute map

VOerrno VoDataSetElementAttributeMap::declare(std::uint32_t type, const char* name, void* destination,
                                              std::uint64_t capacity, bool required) {
    if (m_count >= kSlotLimit) return voErrnoSilent(VO_ENOMEM);
    m_slots[m_count] = {type, name ? name : "", destination, capacity};
    if (required) m_required |= 1u << m_count;
    ++m_count;
    return VO_EOK;
}

VOerrno VoDataSetElementAttributeMap::substitute(const char* value, const VoDataSetTokenMap* tokens, char* out) {
    std::size_t length = 0;
    const std::size_t limit = kValueCapacity - 1;
    out[0] = 0;
    const char* p = value ? value : "";
    while (*p) {
        if (*p != '%') {
            if (length == limit) return VO_ERANGE;
            out[length++] = *p++;
            continue;
        }
        const char* close = std::strchr(p + 1, '%');
        // A token never closed is dropped with the rest of the text.
        if (!close) break;
        char name[kNameCapacity];
        std::size_t nameLength = static_cast<std::size_t>(close - (p + 1));
        if (nameLength > kNameCapacity - 1) nameLength = kNameCapacity - 1;
        std::memcpy(name, p + 1, nameLength);
        name[nameLength] = 0;
        if (!tokens || tokens->empty()) return VO_EIO;
        const auto found = tokens->find(VoStringStatic<32u>(name));
        if (found == tokens->end()) return VO_EIO;
        const char* replacement = found->second.c_str();
        const std::size_t replacementLength = std::strlen(replacement);
        if (replacementLength > limit - length) return VO_ERANGE;
        std::memcpy(out + length, replacement, replacementLength);
        length += replacementLength;
        p = close + 1;
    }
    out[length] = 0;
    return VO_EOK;
}

VOerrno VoDataSetElementAttributeMap::convert(const Slot& slot, const char* text) {
    if (!slot.destination) return VO_EDOOFUS;
    switch (slot.type) {
    case Int32: {
        errno = 0;
        const long long value = std::strtoll(text, nullptr, 0);
        if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return VO_ERANGE;
        *static_cast<std::int32_t*>(slot.destination) = static_cast<std::int32_t>(value);
        return VO_EOK;
    }
    case Uint32:
        return readUnsigned32(text, *static_cast<std::uint32_t*>(slot.destination));
    case Ulong: {
        std::uint32_t value = 0;
        if (VOerrno result = readUnsigned32(text, value)) return result;
        *static_cast<std::uint64_t*>(slot.destination) = value;
        return VO_EOK;
    }
    case Float:
        *static_cast<float*>(slot.destination) = voStrToFF(text);
        return VO_EOK;
    case Double:
        *static_cast<double*>(slot.destination) = voStrToF(text);
        return VO_EOK;
    case Bool:
        *static_cast<bool*>(slot.destination) =
            text[0] == '1' || equalsIgnoringCase(text, "true") || equalsIgnoringCase(text, "yes");
        return VO_EOK;
    case String: {
        if (slot.capacity == 0) return VO_EDOOFUS;
        if (std::strlen(text) > slot.capacity - 1) return VO_ERANGE;
        voStrCopy(static_cast<char*>(slot.destination), text, static_cast<std::size_t>(slot.capacity));
        return VO_EOK;
    }
    default:
        return VO_EDOOFUS;
    }
}

VOerrno VoDataSetElementAttributeMap::map(std::uint32_t* found) {
    std::uint32_t mask = 0;
    for (;;) {
        VoXmlAttr attr;
        const VOerrno next = m_reader->attributeNext(attr);
        if (next == VO_ENOMSG) break;
        if (next != VO_EOK) return voErrnoSilent(next);
        std::uint32_t slot = m_count;
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (!(mask & (1u << i)) && std::strcmp(m_slots[i].name, attr.name) == 0) {
                slot = i;
                break;
            }
        }
        if (slot == m_count) continue;
        char text[kValueCapacity];
        if (VOerrno result = substitute(attr.value, m_tokens, text)) return voErrnoSilent(result);
        mask |= 1u << slot;
        if (VOerrno result = convert(m_slots[slot], text)) return voErrnoSilent(result);
    }
    if (found) *found = mask;
    return (mask & m_required) == m_required ? VO_EOK : voErrnoSilent(VO_ENOATTR);
}

// ---------------------------------------------------------------------------
// Element

VoIDataSetElement::VoIDataSetElement(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                                     VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order)
    : m_resources(resources),
      m_parameters(parameters),
      m_priority(priority),
      m_setHandle(setHandle),
      m_order(order),
      m_path("Unknown"),
      m_userData("Unknown"),
      m_mapName("Unknown"),
      m_poolName("Unknown"),
      m_processorName("Unknown"),
      m_errorPackage(&m_path, &m_userData, parameters),
      m_handle(resources.tracker->getInvalidElementHandle()) {}

VoIDataSetElement::~VoIDataSetElement() { tracker().unregisterElement(m_handle); }

VOerrno VoIDataSetElement::fail(VOerrno code) {
    voErrnoSilent(code);
    setFailed(code);
    const VOerrno result = tracker().elementError(m_handle, code);
    m_signal.raise();
    return result;
}

VOerrno VoIDataSetElement::endProcessed(VOerrno answer) {
    setBusy(false);
    if (answer != VO_EOK) return fail(answer);
    tracker().endProcess(m_handle);
    setState(Complete);
    raiseSignal();
    return VO_EOK;
}

VOerrno VoIDataSetElement::queueForProcessing() {
    if (!m_resources.monitor) return voErrnoSilent(VO_ENXIO);
    return m_resources.monitor->queueForProcessing(this);
}

VOerrno VoIDataSetElement::mapAttributes(VoDataSetElementAttributeMap& map, std::uint32_t& found) {
    found = 0;
    VOerrno result = map.map(&found);
    if (result == VO_EOK) result = parseEnabled(m_enabled.c_str());
    return result;
}

void VoIDataSetElement::registerWithTracker(const char* kind, const char* path, const char* userData) {
    m_handle = tracker().registerElement(m_setHandle, kind, m_processorName.c_str(), path, userData);
}

VOerrno VoIDataSetElement::resolveProcessor() {
    m_processor = m_resources.manager ? m_resources.manager->findProcessor(m_processorName.c_str()) : nullptr;
    return m_processor ? VO_EOK : voErrnoSilent(VO_EINVAL);
}

VOerrno VoIDataSetElement::resolvePool(VoIAllocPool*& pool, const char* poolName) const {
    pool = nullptr;
    VoMemoryMapDirectory* directory =
        m_resources.manager ? m_resources.manager->findMemoryMap(m_mapName.c_str()) : nullptr;
    if (!directory) return voErrnoSilent(VO_EINVAL);
    pool = directory->getPoolByName(poolName);
    return pool ? VO_EOK : voErrnoSilent(VO_EINVAL);
}

VOerrno VoIDataSetElement::callIsRequired(const VoIDataSetDataPackage& package) {
    VoIDataSetDataProcessor* processor =
        m_resources.manager ? m_resources.manager->acquireProcessor(m_processorName.c_str(), m_processor) : nullptr;
    if (!processor) return voErrnoSilent(VO_EINVAL);
    const VOerrno result = processor->isRequired(package);
    VoDataSetManager::releaseProcessor(processor);
    return result;
}

VOerrno VoIDataSetElement::callProcess(VoIDataSetDataPackage& package) {
    VoIDataSetDataProcessor* processor =
        m_resources.manager ? m_resources.manager->acquireProcessor(m_processorName.c_str(), m_processor) : nullptr;
    if (!processor) return voErrnoSilent(VO_EINVAL);
    const VOerrno result = processor->process(package);
    VoDataSetManager::releaseProcessor(processor);
    return result;
}

void VoIDataSetElement::setBusy(bool busy) {
    if (!m_processor || !m_resources.manager) return;
    if (VoIDataSetDataProcessor* processor =
            m_resources.manager->acquireProcessor(m_processorName.c_str(), m_processor)) {
        processor->m_busy.exchange(busy ? 1 : 0, std::memory_order_acq_rel);
        VoDataSetManager::releaseProcessor(processor);
    }
}

VOerrno VoIDataSetElement::commonBeginLoad(const VoIDataSetDataPackage& kindPackage, bool& startLoad) {
    startLoad = false;
    if (getState() != Idle) return tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
    const VOerrno required = m_processor ? callIsRequired(kindPackage) : VO_EOK;
    if (required == VO_ECANCELED) {
        m_errorPackage.setError(VO_ECANCELED);
        setState(Processing);
        setBusy(true);
        tracker().beginProcess(m_handle);
        if (VOerrno result = queueForProcessing()) {
            setBusy(false);
            return fail(result);
        }
        return VO_EOK;
    }
    if (required == VO_EINPROGRESS) return VO_EINPROGRESS;
    if (required != VO_EOK) return fail(required);
    tracker().beginLoad(m_handle);
    startLoad = true;
    return VO_EOK;
}

void VoIDataSetElement::enterProcessing() {
    setState(Processing);
    setBusy(true);
    tracker().beginProcess(m_handle);
}

VOerrno VoIDataSetElement::checkPollState() {
    const std::int32_t state = getState();
    if (state == Loading || state == Processing) return VO_EOK;
    return tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
}

VOerrno VoIDataSetElement::commonPostLoad(VOerrno loadResult) {
    if (loadResult != VO_EOK) m_errorPackage.setError(loadResult);
    tracker().deferProcess(m_handle);
    if (VOerrno result = queueForProcessing()) {
        releasePrepared();
        setBusy(false);
        return fail(result);
    }
    return VO_EOK;
}

VOerrno VoIDataSetElement::commonProcessStep(VoIDataSetDataPackage& kindPackage) {
    if (getState() != Processing) {
        const VOerrno result = tracker().elementError(m_handle, voErrnoSilent(VO_EPERM));
        m_signal.raise();
        return result;
    }
    tracker().resumeProcess_fromThread(m_handle);
    VoIDataSetDataPackage& package = getError() != VO_EOK ? static_cast<VoIDataSetDataPackage&>(m_errorPackage)
                                                          : kindPackage;
    const VOerrno result = callProcess(package);
    if (result == VO_EINPROGRESS) {
        tracker().deferProcess_fromThread(m_handle);
        return VO_EOK;
    }
    releasePrepared();
    setBusy(false);
    if (result != VO_EOK) return fail(result);
    tracker().endProcess_fromThread(m_handle);
    setState(Complete);
    m_signal.raise();
    return VO_EOK;
}

// ---------------------------------------------------------------------------
// Parsers

VOerrno VoIDataSetElement::parseEnabled(const char* text) {
    return forEachPiece(text, ",;&+", [](char* condition) -> VOerrno {
        while (*condition == ' ' || *condition == '\t') ++condition;
        if (!*condition) return VO_EOK;
        bool holds = true;
        if (*condition == '!' || *condition == '~') {
            const char* rest = condition + 1;
            holds = !(rest[0] == '1' || startsWithIgnoringCase(rest, "true") || startsWithIgnoringCase(rest, "yes"));
        } else if (condition[0] == '0' || startsWithIgnoringCase(condition, "false") ||
                   startsWithIgnoringCase(condition, "no")) {
            holds = false;
        }
        return holds ? VO_EOK : VO_ECANCELED;
    });
}

VOerrno VoIDataSetElement::parseParameters(const char* text, const VoDataSetParameterMap* parent,
                                           VoDataSetParameterMap& out) {
    const VOerrno result = forEachPiece(text, ",; \t", [&](char* piece) -> VOerrno {
        const char* name = piece;
        const char* parentName = piece;
        if (char* equals = std::strchr(piece, '=')) {
            *equals = 0;
            parentName = equals + 1;
        }
        if (std::strlen(name) > kNameCapacity - 1 || std::strlen(parentName) > kNameCapacity - 1) return VO_ERANGE;
        if (!parent) return VO_EINVAL;
        const auto found = parent->find(VoStringStatic<32u>(parentName));
        if (found == parent->end()) return VO_EINVAL;
        return out.insert({VoStringStatic<32u>(name), found->second});
    });
    return result == VO_EOK ? VO_EOK : voErrnoSilent(result);
}

// ---------------------------------------------------------------------------
// Factory

namespace {

// Registrations and look-ups may meet on different threads.
VoCriticalSection& factoryLock() {
    alignas(VoCriticalSection) static unsigned char storage[sizeof(VoCriticalSection)];
    static VoCriticalSection* lock = ::new (storage) VoCriticalSection;
    return *lock;
}

}  // namespace

VOerrno VoDataSetElementFactory::registerKind(const char* name, const VoIDataSetElement::IAllocator& allocator) {
    VoCriticalSectionLock hold(factoryLock());
    if (m_count >= kRowLimit) return voErrnoSilent(VO_ENOSPC);
    m_rows[m_count++] = {name, &allocator};
    return VO_EOK;
}

const VoIDataSetElement::IAllocator* VoDataSetElementFactory::find(const char* name) const {
    if (!name) return nullptr;
    VoCriticalSectionLock hold(factoryLock());
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (equalsIgnoringCase(m_rows[i].name, name)) return m_rows[i].allocator;
    return nullptr;
}

std::uint32_t VoDataSetElementFactory::getRowCount() const {
    VoCriticalSectionLock hold(factoryLock());
    return m_count;
}

const char* VoDataSetElementFactory::getRowName(std::uint32_t row) const {
    VoCriticalSectionLock hold(factoryLock());
    return row < m_count ? m_rows[row].name : nullptr;
}

VOerrno VoDataSetElementFactory::create(VoIDataSetElement*& out, const char* name, VoXmlReader& reader,
                                        const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters,
                                        const VoDataSetResources& resources, VoFilePriority::Priority priority,
                                        std::uint32_t setHandle, std::int32_t order, std::uint32_t depth) {
    out = nullptr;
    const VoIDataSetElement::IAllocator* allocator = it().find(name);
    if (!allocator) return voErrnoSilent(VO_ENOMSG);
    VoIDataSetElement* element = allocator->create(resources, parameters, priority, setHandle, order, depth);
    if (!element) return voErrnoSilent(VO_ENOMEM);
    VoDataSetElementAttributeMap map(reader, tokens);
    if (VOerrno result = element->initialise(map)) {
        destroy(element, *resources.workingPool);
        return result;
    }
    out = element;
    return VO_EOK;
}

void VoDataSetElementFactory::destroy(VoIDataSetElement* element, VoIAllocPool& pool) {
    if (!element) return;
    element->~VoIDataSetElement();
    pool.deallocate(element);
}

}  // namespace vorn
