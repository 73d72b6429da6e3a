#pragma once
// Typed data items carried by trigger notifications, the process-wide number
// sources of the trigger system and the registry of data type names.

#include <cstdint>

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoHashMap.h"
#include "core/kernel/VoSingleton.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoCriticalSection.h"

namespace vorn {

class VoXmlReader;
class VoValueDictionary;
class VoVariant;

// Numbers start at 0 and are never handed out twice.
struct VoTriggerType {
    static std::int32_t create();
};
struct VoTriggerDataClass {
    static std::int32_t create();
};
struct VoTriggerDataType {
    static std::int32_t create();
};

class VoTriggerData {
public:
    struct ConstructParams {
        VoIAllocPool* pool;
        // Borrowed; only read by the constructor.
        const char* name;
    };

    // Data type names to numbers. The map is shared by every trigger
    // manager: the first one that attaches creates it, the last one that
    // detaches frees it. It lives in the memory system, not in a manager's
    // pool, since any of the managers may end first.
    class TypeRegistry {
    public:
        using Map = VoHashMap<VoShortname, std::int32_t, VoShortnameHashingFunctor>;

        TypeRegistry() = default;
        virtual ~TypeRegistry();
        TypeRegistry(const TypeRegistry&) = delete;
        TypeRegistry& operator=(const TypeRegistry&) = delete;

        static TypeRegistry& it();

        // The name's number (names agree in their first 15 characters); -1 when
        // unknown and `create` is false, or while no manager has attached.
        std::int32_t get(const char* name, bool create);
        // Forgets every name; numbers are not reused afterwards.
        void clear();

        // VO_ENOMEM (recorded) when the first attach cannot make the map.
        VOerrno attach();
        void detach();
        std::uint32_t getUsers() const { return m_users; }
        bool hasMap() const { return types != nullptr; }

        VoIAllocPool* pool = nullptr;
        Map* types = nullptr;

    private:
        // Helpers on worker threads name data types while the loading thread
        // registers its own.
        VoCriticalSection m_lock;
        std::uint32_t m_users = 0;
    };

    explicit VoTriggerData(const char* typeName);
    explicit VoTriggerData(ConstructParams& params);

    virtual std::uint64_t getDataSize() const = 0;
    virtual std::int32_t getDataClass() const = 0;
    virtual ~VoTriggerData() = default;
    // Reads the item's content from the data element; the base reads nothing.
    virtual VOerrno process(VoXmlReader& reader);
    // Called on a byte copy right after it was made.
    virtual void fixup() {}

    std::int32_t getType() const { return type; }

    std::int32_t type;
};

// A data item without content: it only names its data type.
class VoTriggerDataDummy : public VoTriggerData {
public:
    using VoTriggerData::VoTriggerData;
    std::uint64_t getDataSize() const override { return m_dataSize; }
    std::int32_t getDataClass() const override { return m_dataClass; }

    static const std::uint64_t m_dataSize;
    static const std::int32_t m_dataClass;
};

// The data element's content as a value dictionary.
class VoTriggerDataAuto : public VoTriggerData {
public:
    explicit VoTriggerDataAuto(ConstructParams& params);
    ~VoTriggerDataAuto() override;
    std::uint64_t getDataSize() const override { return m_dataSize; }
    std::int32_t getDataClass() const override { return m_dataClass; }
    // Reads the data element's "value" and "values" children into the
    // dictionary; VO_ENOMEM without a dictionary.
    VOerrno process(VoXmlReader& reader) override;
    // The value stored under the key, or null.
    const VoVariant* getValue(const VoShortname& key) const;

    static const std::uint64_t m_dataSize;
    static const std::int32_t m_dataClass;

    VoIAllocPool* pool;
    VoValueDictionary* values = nullptr;
};

// One link of a data chain; the item is not owned.
struct VoTriggerDataWrapper {
    VoTriggerDataWrapper() = default;
    explicit VoTriggerDataWrapper(VoTriggerData* item) : data(item) {}

    // VO_ENOATTR when a successor is already set.
    VOerrno add(VoTriggerDataWrapper* link);

    VoTriggerData* data = nullptr;
    VoTriggerDataWrapper* next = nullptr;
};

static_assert(sizeof(VoTriggerDataWrapper) == 16, "a link takes 16 bytes of a notification buffer");

}  // namespace vorn

extern template class vorn::VoSingleton<vorn::VoTriggerData::TypeRegistry>;
