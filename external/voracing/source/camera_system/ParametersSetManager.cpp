#include "camera_system/ParametersSetManager.h"

#include <cstring>
#include <new>

#include "camera_system/CameraText.h"
#include "core/kernel/VoString.h"

namespace voRacing {

using Vectormath::Aos::Quat;
using Vectormath::Aos::Vector3;
using Vectormath::Aos::Vector4;
using vorn::VoXmlTreeIterator;
using vorn::VoXmlTreeNodeType;

namespace {

std::int32_t readIndex(const VoXmlTreeIterator& set) {
    int index = -1;
    const char* text = set.getAttribute("index");
    if (text) index = static_cast<int>(vorn::voStrToL(text, nullptr, 0));
    return index;
}

float readFloat(const VoXmlTreeIterator& element, const char* name) {
    const char* text = element.getAttribute(name);
    return text ? vorn::voStrToFF(text) : 0.0f;
}

}  // namespace

// ---- CameraParametersSet ---------------------------------------------------------------

CameraParametersSet::CameraParametersSet(vorn::VoIAllocPool& pool, const VoXmlTreeIterator& element)
    : m_pool(pool), m_index(readIndex(element)) {}

CameraParametersSet::~CameraParametersSet() {
    executeOnParameters(ActionType::RestoreBase);
    release(m_ints);
    release(m_floats);
    release(m_bools);
    release(m_texts);
    release(m_vector3s);
    release(m_vector4s);
    release(m_quats);
}

template <>
CameraParametersSet::List<int>& CameraParametersSet::list<int>() { return m_ints; }
template <>
CameraParametersSet::List<float>& CameraParametersSet::list<float>() { return m_floats; }
template <>
CameraParametersSet::List<bool>& CameraParametersSet::list<bool>() { return m_bools; }
template <>
CameraParametersSet::List<Vector3>& CameraParametersSet::list<Vector3>() { return m_vector3s; }
template <>
CameraParametersSet::List<Vector4>& CameraParametersSet::list<Vector4>() { return m_vector4s; }
template <>
CameraParametersSet::List<Quat>& CameraParametersSet::list<Quat>() { return m_quats; }
template <>
CameraParametersSet::List<char>& CameraParametersSet::list<char>() { return m_texts; }

template <class T>
void CameraParametersSet::append(TSwappableParameter<T>* record) {
    List<T>& records = list<T>();
    record->next = nullptr;
    if (records.tail)
        records.tail->next = record;
    else
        records.head = record;
    records.tail = record;
}

template <class T>
bool CameraParametersSet::registerSwappable(const T& base, const T& alternative, T* live) {
    void* memory = m_pool.allocate(sizeof(TSwappableParameter<T>), alignof(TSwappableParameter<T>));
    if (!memory) return false;
    auto* record = new (memory) TSwappableParameter<T>{base, alternative, live, nullptr};
    append(record);
    return true;
}

template bool CameraParametersSet::registerSwappable<int>(const int&, const int&, int*);
template bool CameraParametersSet::registerSwappable<float>(const float&, const float&, float*);
template bool CameraParametersSet::registerSwappable<bool>(const bool&, const bool&, bool*);
template bool CameraParametersSet::registerSwappable<Vector3>(const Vector3&, const Vector3&, Vector3*);
template bool CameraParametersSet::registerSwappable<Vector4>(const Vector4&, const Vector4&, Vector4*);
template bool CameraParametersSet::registerSwappable<Quat>(const Quat&, const Quat&, Quat*);

bool CameraParametersSet::registerSwappable(const char* base, const char* alternative, char* live,
                                            unsigned long length) {
    void* memory = m_pool.allocate(sizeof(TSwappableParameter<char>), alignof(TSwappableParameter<char>));
    if (!memory) return false;
    auto* record = new (memory) TSwappableParameter<char>;
    record->length = length < CameraParameterSerialiser::kTextCapacity ? length : CameraParameterSerialiser::kTextCapacity;
    vorn::voStrCopy(record->base, base, record->length);
    vorn::voStrCopy(record->alternative, alternative, record->length);
    record->live = live;
    append(record);
    return true;
}

template <class T>
void CameraParametersSet::execute(List<T>& records, ActionType::Value action) {
    for (TSwappableParameter<T>* r = records.head; r; r = r->next)
        *r->live = action == ActionType::RestoreBase ? r->base : r->alternative;
}

template <>
void CameraParametersSet::execute<char>(List<char>& records, ActionType::Value action) {
    for (TSwappableParameter<char>* r = records.head; r; r = r->next)
        vorn::voStrCopy(r->live, action == ActionType::RestoreBase ? r->base : r->alternative, r->length);
}

void CameraParametersSet::executeOnParameters(ActionType::Value action) {
    if (action != ActionType::RestoreBase && action != ActionType::ApplyAlternative) return;
    execute(m_ints, action);
    execute(m_floats, action);
    execute(m_bools, action);
    execute(m_texts, action);
    execute(m_vector3s, action);
    execute(m_vector4s, action);
    execute(m_quats, action);
}

template <class T>
void CameraParametersSet::release(List<T>& records) {
    for (TSwappableParameter<T>* r = records.head; r;) {
        TSwappableParameter<T>* next = r->next;
        r->~TSwappableParameter<T>();
        m_pool.deallocate(r);
        r = next;
    }
    records.head = records.tail = nullptr;
}

// ---- ParametersSetManager --------------------------------------------------------------

void ParametersSetManager::initialize(VoXmlTreeIterator element) {
    deinitialize();
    if (!element.isValid()) return;
    void* memory = m_pool->allocate(sizeof(VoXmlTreeIterator), alignof(VoXmlTreeIterator));
    if (!memory) return;
    m_element = new (memory) VoXmlTreeIterator(element);
    for (VoXmlTreeIterator set = element.enumChildren(VoXmlTreeNodeType::Element, "ParametersSet"); set.isValid();
         ++set) {
        m_hasSets = true;
        if (m_count >= kMaxSets) continue;
        void* setMemory = m_pool->allocate(sizeof(CameraParametersSet), alignof(CameraParametersSet));
        if (!setMemory) continue;
        m_sets[m_count++] = new (setMemory) CameraParametersSet(*m_pool, set);
    }
}

void ParametersSetManager::releaseElement() {
    if (!m_element) return;
    m_element->~VoXmlTreeIterator();
    m_pool->deallocate(m_element);
    m_element = nullptr;
}

void ParametersSetManager::deinitialize() {
    releaseElement();
    for (unsigned i = 0; i < m_count; ++i) {
        m_sets[i]->~CameraParametersSet();
        m_pool->deallocate(m_sets[i]);
        m_sets[i] = nullptr;
    }
    m_count = 0;
    m_hasSets = false;
}

VoXmlTreeIterator ParametersSetManager::findSwappableEnumerator(const char* name, VoXmlTreeIterator& set) const {
    VoXmlTreeIterator swappable = set.enumChildren(VoXmlTreeNodeType::Element, "SwappableParameter");
    for (; swappable.isValid(); ++swappable) {
        const char* own = swappable.getAttribute("name");
        if (own && name && std::strcmp(own, name) == 0) return swappable;
    }
    return VoXmlTreeIterator();
}

template <class T, class ReadAlternative>
void ParametersSetManager::record(const char* name, const char* type, T* live, ReadAlternative readAlternative) {
    if (!m_hasSets || !live || !m_element) return;
    for (VoXmlTreeIterator set = m_element->enumChildren(VoXmlTreeNodeType::Element, "ParametersSet"); set.isValid();
         ++set) {
        const std::int32_t index = readIndex(set);
        CameraParametersSet* held = nullptr;
        for (unsigned i = 0; i < m_count && !held; ++i)
            if (m_sets[i]->getIndex() == index) held = m_sets[i];
        if (!held) continue;
        VoXmlTreeIterator swappable = findSwappableEnumerator(name, set);
        if (!swappable.isValid()) continue;
        const char* ownType = swappable.getAttribute("type");
        if (!ownType || std::strcmp(ownType, type) != 0) continue;
        readAlternative(*held, swappable);
    }
}

void ParametersSetManager::lookUpParameter(const char* name, int* live) {
    record(name, "int", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        const char* text = s.getAttribute("alternativeValue");
        const int alternative = text ? static_cast<int>(vorn::voStrToL(text, nullptr, 0)) : -1;
        set.registerSwappable(*live, alternative, live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, bool* live) {
    record(name, "bool", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        const char* text = s.getAttribute("alternativeValue");
        const bool alternative = cameraTextEqualNoCase(text, "true") || cameraTextEqualNoCase(text, "1");
        set.registerSwappable(*live, alternative, live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, float* live) {
    record(name, "scalar", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        set.registerSwappable(*live, readFloat(s, "alternativeValue"), live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, Vector3* live) {
    record(name, "vector3", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        set.registerSwappable(*live, Vector3(readFloat(s, "altX"), readFloat(s, "altY"), readFloat(s, "altZ")), live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, Vector4* live) {
    record(name, "vector4", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        set.registerSwappable(
            *live, Vector4(readFloat(s, "altX"), readFloat(s, "altY"), readFloat(s, "altZ"), readFloat(s, "altW")),
            live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, Quat* live) {
    record(name, "Quaternion", live, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        set.registerSwappable(
            *live, Quat(readFloat(s, "altX"), readFloat(s, "altY"), readFloat(s, "altZ"), readFloat(s, "altW")), live);
    });
}

void ParametersSetManager::lookUpParameter(const char* name, char* text, unsigned long length) {
    record(name, "string", text, [&](CameraParametersSet& set, const VoXmlTreeIterator& s) {
        // Without an alternative the record keeps the base text both ways.
        const char* alternative = s.getAttribute("alternativeValue");
        set.registerSwappable(text, alternative ? alternative : text, text, length + 1);
    });
}

void ParametersSetManager::selectParametersSet(std::int32_t index) {
    if (!m_hasSets) return;
    if (m_activePosition >= 0 && static_cast<unsigned>(m_activePosition) < m_count)
        m_sets[m_activePosition]->executeOnParameters(CameraParametersSet::ActionType::RestoreBase);
    for (unsigned i = 0; i < m_count; ++i) {
        if (m_sets[i]->getIndex() != index) continue;
        m_sets[i]->executeOnParameters(CameraParametersSet::ActionType::ApplyAlternative);
        m_activePosition = static_cast<std::int32_t>(i);
    }
}

}  // namespace voRacing
