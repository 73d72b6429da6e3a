#pragma once
// Walks a reflected object through the binding of a chosen name, parent
// classes first (each as a nested struct "OtiParent"), and hands each member
// to the concrete serialiser: an output serialiser writes, an input
// serialiser reads and matches the members it finds by name hash. The
// storage format belongs to the concrete serialisers.

#include <cstddef>
#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {

class VoObjectTypeInfo;
class VoOtiBinding;
class VoVariant;

class VoSerialiser {
public:
    VoSerialiser(const VoSerialiser&) = delete;
    VoSerialiser& operator=(const VoSerialiser&) = delete;
    virtual ~VoSerialiser() = default;

    // The concrete serialiser's side. `count` is read by an output
    // serialiser and filled by an input one.
    virtual VOerrno beginArray(const char* kind, const char* name, std::uint32_t& count) = 0;
    virtual VOerrno endArray() = 0;
    virtual VOerrno beginStruct(const VoOtiBinding& binding, const char* name, const VoObjectTypeInfo& record,
                                bool flag) = 0;
    virtual VOerrno endStruct() = 0;
    // Writes the variant's value, or reads into it.
    virtual VOerrno transferValue(VoVariant& variant, const char* name) = 0;
    // The hash of the next member in the input; VO_ENOSPC at the struct's end.
    virtual VOerrno nextMemberHash(std::uint32_t& hash) = 0;

    // One object through the binding of the serialiser's binding name, which
    // every class on the chain must have (else VO_EFAULT, reported silently).
    VOerrno serialiseInternal(const VoObjectTypeInfo& record, const char* name, void* object, bool flag);
    VOerrno serialiseInternal(const VoObjectTypeInfo& record, const char* name, const void* object, bool flag) {
        return serialiseInternal(record, name, const_cast<void*>(object), flag);
    }
    // The binding's members, in order (output) or as the input names them.
    VOerrno enterStruct(const VoOtiBinding& binding, const char* name, void* object);

    // djb2 over the bytes taken as signed characters.
    static std::uint32_t calculateHash(const char* text, std::size_t length) {
        std::uint32_t hash = 5381;
        for (std::size_t i = 0; i < length; ++i)
            hash = hash * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        return hash;
    }

    const char* getBindingName() const { return m_bindingName; }
    bool isInput() const { return m_input; }
    // 1 while the serialiser may go on.
    int getState() const { return m_state; }

protected:
    void setState(int state) { m_state = state; }

private:
    friend class VoOutputSerialiser;
    friend class VoInputSerialiser;
    // Only the two directions derive from it. `bindingName` must outlive
    // the serialiser.
    VoSerialiser(const char* bindingName, bool input) : m_bindingName(bindingName), m_input(input), m_state(1) {}

    const char* m_bindingName;
    bool m_input;
    int m_state;
};

class VoOutputSerialiser : public VoSerialiser {
public:
    explicit VoOutputSerialiser(const char* bindingName) : VoSerialiser(bindingName, false) {}
};

class VoInputSerialiser : public VoSerialiser {
public:
    explicit VoInputSerialiser(const char* bindingName) : VoSerialiser(bindingName, true) {}
};

}  // namespace vorn
