#pragma once
// Class records: a short class name, the parent class's record and the
// class's bindings (named member lists). Every reflected class holds one
// static record, s_oti_classInfo, and answers instanceOtiInfo() with it, so
// that code can test an object's class with typeIsA. Records and bindings
// are static objects built at start-up and only read afterwards.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoOtiBinding;
class VoOtiMember;

class VoObjectTypeInfo {
public:
    static VoObjectTypeInfo s_oti_classInfo;

    // The name keeps its first 15 characters; the record goes at the head
    // of the list of all records.
    VoObjectTypeInfo(const char* name, const VoObjectTypeInfo* parent);
    VoObjectTypeInfo(const VoObjectTypeInfo&) = delete;
    VoObjectTypeInfo& operator=(const VoObjectTypeInfo&) = delete;
    virtual ~VoObjectTypeInfo() = default;

    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }

    // This record or one of its ancestors is `other`; never the
    // "NoOtiInfo" record, which ends every chain.
    bool typeIsA(const VoObjectTypeInfo& other) const;
    // The parent is a reflected class.
    bool hasParent() const;
    // The class's own binding of that name (all 16 bytes), or null.
    const VoOtiBinding* findBinding(const VoShortname& name) const;

    const VoShortname& getName() const { return m_name; }
    const VoObjectTypeInfo* getParent() const { return m_parent; }
    const VoOtiBinding* getFirstBinding() const { return m_bindings; }
    const VoObjectTypeInfo* getNext() const { return m_next; }

    // Puts the binding at the head of the class's list (start-up only).
    void addBinding(VoOtiBinding& binding);

    static VoObjectTypeInfo* m_firstType;

private:
    friend struct VoObjectTypeInfoBinding;

    VoShortname m_name;
    const VoObjectTypeInfo* m_parent;
    VoOtiBinding* m_bindings;
    VoObjectTypeInfo* m_next;
};

// The root of every chain: "NoOtiInfo", its own parent.
class VoOtiNullClass {
public:
    static VoObjectTypeInfo s_oti_classInfo;
    virtual ~VoOtiNullClass() = default;
    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }
};

inline bool VoObjectTypeInfo::typeIsA(const VoObjectTypeInfo& other) const {
    const VoObjectTypeInfo* const root = &VoOtiNullClass::s_oti_classInfo;
    // A record whose parent is not built yet ends its chain as well.
    for (const VoObjectTypeInfo* record = this; record && record != root; record = record->m_parent)
        if (record == &other) return true;
    return false;
}

inline bool VoObjectTypeInfo::hasParent() const {
    return m_parent && m_parent != &VoOtiNullClass::s_oti_classInfo;
}

// A named, ordered list of member descriptions over slots that follow the
// record (VoOtiBindingStorage).
class VoOtiBinding {
public:
    static VoObjectTypeInfo s_oti_classInfo;

    VoOtiBinding(const char* name, std::uint32_t capacity, VoOtiMember** slots);
    VoOtiBinding(const VoOtiBinding&) = delete;
    VoOtiBinding& operator=(const VoOtiBinding&) = delete;
    virtual ~VoOtiBinding() = default;

    virtual const VoObjectTypeInfo& instanceOtiInfo() const { return s_oti_classInfo; }

    // Appends in binding order; VO_ENOSPC once every declared slot is used.
    VOerrno addMember(VoOtiMember& member);

    const VoShortname& getName() const { return m_name; }
    std::uint32_t getCount() const { return m_count; }
    std::uint32_t getCapacity() const { return m_capacity; }
    // Null past the count.
    VoOtiMember* getMemberArray(std::uint32_t index) const { return index < m_count ? m_members[index] : nullptr; }
    const VoOtiBinding* getNext() const { return m_next; }

private:
    friend class VoObjectTypeInfo;
    friend struct VoOtiBindingBinding;

    VoShortname m_name;
    std::uint32_t m_count;
    std::uint32_t m_capacity;
    VoOtiMember** m_members;
    VoOtiBinding* m_next;
};

template <std::uint32_t Capacity>
class VoOtiBindingStorage : public VoOtiBinding {
public:
    explicit VoOtiBindingStorage(const char* name) : VoOtiBinding(name, Capacity, m_slots), m_slots{} {}

private:
    VoOtiMember* m_slots[Capacity];
};

// The "Metadata" bindings of the reflection classes, built once at start-up.
struct VoObjectTypeInfoBinding {
    static VOerrno bind();
};
struct VoOtiMemberBinding {
    static VOerrno bind();
};
struct VoOtiMemberValueBinding {
    static VOerrno bind();
};
struct VoOtiBindingBinding {
    static VOerrno bind();
};

}  // namespace vorn
