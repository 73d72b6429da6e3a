#include "trigger/VoTriggerData.h"

#include <atomic>
#include <new>

#include "core/memory/VoMemorySystem.h"
#include "core/types/VoValueDictionary.h"

namespace vorn {

namespace {
std::atomic<std::int32_t> s_triggerTypes{-1};
std::atomic<std::int32_t> s_dataClasses{-1};
std::atomic<std::int32_t> s_dataTypes{-1};
}  // namespace

std::int32_t VoTriggerType::create() { return s_triggerTypes.fetch_add(1) + 1; }
std::int32_t VoTriggerDataClass::create() { return s_dataClasses.fetch_add(1) + 1; }
std::int32_t VoTriggerDataType::create() { return s_dataTypes.fetch_add(1) + 1; }

// ---- registry -------------------------------------------------------------------

VoTriggerData::TypeRegistry& VoTriggerData::TypeRegistry::it() { return VoSingleton<TypeRegistry>::it(); }

VoTriggerData::TypeRegistry::~TypeRegistry() {
    if (types) {
        types->~Map();
        pool->deallocate(types);
    }
}

std::int32_t VoTriggerData::TypeRegistry::get(const char* name, bool create) {
    VoCriticalSectionLock hold(m_lock);
    if (!types || !name) return -1;
    const VoShortname key(name);
    auto found = types->find(key);
    if (found != types->end()) return found->second;
    if (!create) return -1;
    const std::int32_t number = VoTriggerDataType::create();
    if (types->insert(Map::Entry{key, number}) != VO_EOK) return -1;
    return number;
}

void VoTriggerData::TypeRegistry::clear() {
    VoCriticalSectionLock hold(m_lock);
    if (types) types->removeAll();
}

VOerrno VoTriggerData::TypeRegistry::attach() {
    VoCriticalSectionLock hold(m_lock);
    if (!types) {
        VoIAllocPool& system = *VoMemorySystem::getSingleton();
        void* memory = system.allocate(sizeof(Map), alignof(Map));
        if (!memory) return voErrnoSilent(VO_ENOMEM);
        pool = &system;
        types = new (memory) Map(system, 32, 65535, 4.0f, true);
    }
    ++m_users;
    return VO_EOK;
}

void VoTriggerData::TypeRegistry::detach() {
    VoCriticalSectionLock hold(m_lock);
    if (m_users == 0 || --m_users != 0 || !types) return;
    types->~Map();
    pool->deallocate(types);
    types = nullptr;
}

// ---- data items -----------------------------------------------------------------

VoTriggerData::VoTriggerData(const char* typeName) : type(TypeRegistry::it().get(typeName, true)) {}
VoTriggerData::VoTriggerData(ConstructParams& params) : type(TypeRegistry::it().get(params.name, true)) {}

VOerrno VoTriggerData::process(VoXmlReader&) { return VO_EOK; }

// The order of these two numbers is part of the format: dummy first.
const std::uint64_t VoTriggerDataDummy::m_dataSize = sizeof(VoTriggerDataDummy);
const std::int32_t VoTriggerDataDummy::m_dataClass = VoTriggerDataClass::create();
const std::uint64_t VoTriggerDataAuto::m_dataSize = 32;
const std::int32_t VoTriggerDataAuto::m_dataClass = VoTriggerDataClass::create();

static_assert(sizeof(VoTriggerDataAuto) == 32, "copied byte for byte into notification buffers");

VoTriggerDataAuto::VoTriggerDataAuto(ConstructParams& params) : VoTriggerData(params), pool(params.pool) {
    if (!pool) return;
    if (void* memory = pool->allocate(sizeof(VoValueDictionary), alignof(VoValueDictionary)))
        values = new (memory) VoValueDictionary(*pool);
}

VoTriggerDataAuto::~VoTriggerDataAuto() {
    // Byte copies in notification buffers are never destroyed, so only the
    // item its trigger owns frees the dictionary.
    if (!values || !pool) return;
    values->~VoValueDictionary();
    pool->deallocate(values);
    values = nullptr;
}

VOerrno VoTriggerDataAuto::process(VoXmlReader& reader) {
    if (!values) return voErrnoSilent(VO_ENOMEM);
    return values->readXmlNodeRecursive(reader);
}

const VoVariant* VoTriggerDataAuto::getValue(const VoShortname& key) const {
    return values ? values->getValueInternal(key) : nullptr;
}

VOerrno VoTriggerDataWrapper::add(VoTriggerDataWrapper* link) {
    if (next) return VO_ENOATTR;
    next = link;
    return VO_EOK;
}

}  // namespace vorn

template class vorn::VoSingleton<vorn::VoTriggerData::TypeRegistry>;
