#pragma once
// One child of a data-set definition: a unit of data to load and the
// processor that receives it. The monitor drives every element through its
// states (idle, loading, processing, then complete or failed); the element
// raises its completion signal when it ends, whichever way.

#include <atomic>
#include <cstdint>

#include "core/dataset/VoDataSetResources.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"
#include "core/parallel/VoIWaitable.h"
#include "core/parallel/VoSignal.h"
#include "core/storage/VoStorageDevice.h"

namespace vorn {

class VoXmlReader;
class VoIDataSetDataProcessor;

// How an element kind declares its attributes and reads them from the
// reader standing on the element's node, with %name% tokens substituted.
class VoDataSetElementAttributeMap {
public:
    enum Type : std::uint32_t { Int32 = 0, Uint32 = 1, Float = 4, Double = 5, Bool = 6, String = 8, Ulong = 9 };
    static constexpr std::uint32_t kSlotLimit = 32;
    static constexpr std::uint32_t kValueCapacity = 256;

    VoDataSetElementAttributeMap(VoXmlReader& reader, const VoDataSetTokenMap* tokens)
        : m_reader(&reader), m_tokens(tokens) {}

    // Declares slot i (in order). A 33rd is dropped with VO_ENOMEM recorded.
    // `capacity` counts characters with the terminator (String only).
    VOerrno declare(std::uint32_t type, const char* name, void* destination, std::uint64_t capacity, bool required);
    // Reads the attributes: 0, VO_ENOATTR when a required one is missing,
    // VO_EIO for an unknown token, VO_ERANGE for a value that does not fit,
    // VO_EDOOFUS for an unsupported slot type. `found` gets bit i for each
    // slot filled (not when the mapping failed part-way).
    VOerrno map(std::uint32_t* found);

    VoXmlReader& getReader() const { return *m_reader; }
    const VoDataSetTokenMap* getTokenMap() const { return m_tokens; }

    // Puts token values in place of %name%; a token never closed is dropped.
    // VO_EIO when a name is not in the map (or there is no map); VO_ERANGE
    // when the result would not fit in kValueCapacity - 1 characters.
    static VOerrno substitute(const char* value, const VoDataSetTokenMap* tokens, char* out);

private:
    struct Slot {
        std::uint32_t type;
        const char* name;
        void* destination;
        std::uint64_t capacity;
    };
    static VOerrno convert(const Slot& slot, const char* text);

    VoXmlReader* m_reader;
    const VoDataSetTokenMap* m_tokens;
    Slot m_slots[kSlotLimit] = {};
    std::uint32_t m_required = 0;
    std::uint32_t m_count = 0;
};

class VoIDataSetElement : public VoIWaitable {
public:
    enum State : std::int32_t { Idle = 0, Loading = 1, Processing = 2, Complete = 3, Failed = 4 };
    // Nested data sets deeper than this fail (a definition naming itself).
    static constexpr std::uint32_t kNestingLimit = 16;

    class IAllocator {
    public:
        virtual ~IAllocator() = default;
        // From the resources' working pool; null when it has no room.
        // `depth` is the nesting depth of the data set being parsed.
        virtual VoIDataSetElement* create(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                                          VoFilePriority::Priority priority, std::uint32_t setHandle,
                                          std::int32_t order, std::uint32_t depth) const = 0;
    };

    VoIDataSetElement(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                      VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order);
    // Unregisters the element handle from the tracker.
    ~VoIDataSetElement() override;
    VoIDataSetElement(const VoIDataSetElement&) = delete;
    VoIDataSetElement& operator=(const VoIDataSetElement&) = delete;

    VOerrno wait(std::uint32_t milliseconds) const override { return m_signal.wait(milliseconds); }
    VOerrno poll() const override { return m_signal.wait(0); }
    Tovrash::HANDLE getWaitableHandle() const override { return m_signal.getWaitableHandle(); }
    bool operator==(Tovrash::HANDLE const& handle) const override { return m_signal == handle; }

    virtual VOerrno initialise(VoDataSetElementAttributeMap& map) = 0;
    virtual VOerrno beginLoad() = 0;
    virtual VOerrno pollLoadStatus() = 0;
    virtual VOerrno process() = 0;
    virtual std::int32_t getState() const { return m_state.load(std::memory_order_acquire); }
    virtual bool isRequestedDataSet() const { return false; }
    virtual bool isDataSet() const { return false; }

    // 0 (enabled) or VO_ECANCELED: every condition of the list must hold.
    static VOerrno parseEnabled(const char* text);
    // Copies the named parent parameters (or renames them, "new=parent");
    // VO_EINVAL for a name the parent lacks.
    static VOerrno parseParameters(const char* text, const VoDataSetParameterMap* parent,
                                   VoDataSetParameterMap& out);

    std::int32_t getOrder() const { return m_order.load(std::memory_order_acquire); }
    void setOrder(std::int32_t order) { m_order.store(order, std::memory_order_release); }
    std::uint32_t getHandle() const { return m_handle; }
    const char* getPath() const { return m_path.c_str(); }
    const char* getUserData() const { return m_userData.c_str(); }
    // The error that replaces the data for the processor (0 while none).
    VOerrno getError() const { return m_errorPackage.getError(); }
    // Why the element ended failed (0 unless it did); set before the signal.
    VOerrno getFailure() const { return m_failure.load(std::memory_order_acquire); }
    void raiseSignal() { m_signal.raise(); }

protected:
    VoIDataSetTracker& tracker() const { return *m_resources.tracker; }
    void setState(std::int32_t state) { m_state.store(state, std::memory_order_release); }
    // State Failed with its reason (VO_EIO stands in for none).
    void setFailed(VOerrno code) {
        m_failure.store(code != VO_EOK ? code : VO_EIO, std::memory_order_release);
        setState(Failed);
    }
    // Ends the element failed: state, tracker, then the signal last (once it
    // is raised the element may be reaped by another thread).
    VOerrno fail(VOerrno code);
    // The processor answered on this thread: no longer busy, then failed
    // with the answer or complete, the signal last as above.
    VOerrno endProcessed(VOerrno answer);
    // The monitor's queue of elements to process; VO_ENOBUFS when full.
    VOerrno queueForProcessing();

    // The common attributes, declared by the kinds that take them.
    void declareEnabled(VoDataSetElementAttributeMap& map) {
        map.declare(VoDataSetElementAttributeMap::String, "enabled", m_enabled.getBuffer(), 256, false);
    }
    void declarePath(VoDataSetElementAttributeMap& map, bool required) {
        map.declare(VoDataSetElementAttributeMap::String, "filename", m_path.getBuffer(), 260, required);
    }
    void declareMapAndPool(VoDataSetElementAttributeMap& map, bool required) {
        map.declare(VoDataSetElementAttributeMap::String, "map", m_mapName.getBuffer(), 32, required);
        map.declare(VoDataSetElementAttributeMap::String, "pool", m_poolName.getBuffer(), 32, required);
    }
    void declareProcessor(VoDataSetElementAttributeMap& map, bool required) {
        map.declare(VoDataSetElementAttributeMap::String, "processor", m_processorName.getBuffer(), 32, required);
    }
    void declareUserData(VoDataSetElementAttributeMap& map) {
        map.declare(VoDataSetElementAttributeMap::String, "userdata", m_userData.getBuffer(), 256, false);
    }
    // Runs the map and checks "enabled": 0, the map's error or VO_ECANCELED.
    VOerrno mapAttributes(VoDataSetElementAttributeMap& map, std::uint32_t& found);
    // Registers with the tracker under the kind; the texts as they stand.
    void registerWithTracker(const char* kind, const char* path, const char* userData);
    // The processor named by "processor": VO_EINVAL when not registered.
    VOerrno resolveProcessor();
    // The pool named by "pool" in the directory named by "map"; VO_EINVAL.
    VOerrno resolvePool(VoIAllocPool*& pool, const char* poolName) const;

    // Calls into the processor, held for the call; VO_EINVAL when it has
    // left the registry since the element resolved it.
    VOerrno callIsRequired(const VoIDataSetDataPackage& package);
    VOerrno callProcess(VoIDataSetDataPackage& package);
    void setBusy(bool busy);

    // The steps every kind of element shares.
    VOerrno commonBeginLoad(const VoIDataSetDataPackage& kindPackage, bool& startLoad);
    // Post-load, first step: processing, busy, beginProcess.
    void enterProcessing();
    // VO_EPERM (told to the tracker) outside loading and processing.
    VOerrno checkPollState();
    // Post-load, last step: error code, deferProcess, queue.
    VOerrno commonPostLoad(VOerrno loadResult);
    // One processing step on the processing thread with the kind package or
    // the error package; `release` frees the kind's prepared data.
    VOerrno commonProcessStep(VoIDataSetDataPackage& kindPackage);
    virtual void releasePrepared() {}

    const VoDataSetResources& m_resources;
    const VoDataSetParameterMap* m_parameters;
    VoFilePriority::Priority m_priority;
    std::uint32_t m_setHandle;
    std::atomic<std::int32_t> m_order;
    VoSignal m_signal{false, false};
    std::atomic<std::int32_t> m_state{Idle};
    std::atomic<VOerrno> m_failure{VO_EOK};
    VoStringStatic<260u> m_path;
    VoStringStatic<256u> m_userData;

    VoStringStatic<256u> m_enabled;
    VoStringStatic<32u> m_mapName;
    VoStringStatic<32u> m_poolName;
    VoStringStatic<32u> m_processorName;
    VoIDataSetDataProcessor* m_processor = nullptr;
    VoDataSetDataPackageError m_errorPackage;
    std::uint32_t m_handle;
};

// The kinds by element name, filled by static initialisers: "binary",
// "call", "dataset", "library", "zndx", "xml", "xmlreader", "xmltree".
class VoDataSetElementFactory {
public:
    static constexpr std::uint32_t kRowLimit = 16;

    static VoDataSetElementFactory& it();

    // Dropped (VO_ENOSPC recorded) when all rows are taken.
    VOerrno registerKind(const char* name, const VoIDataSetElement::IAllocator& allocator);
    // The allocator of a kind (names ignore case), or null.
    const VoIDataSetElement::IAllocator* find(const char* name) const;
    std::uint32_t getRowCount() const;
    const char* getRowName(std::uint32_t row) const;

    // Creates and initialises an element of the kind named; VO_ENOMSG for
    // no such kind, VO_ENOMEM, or the element's initialise error.
    static VOerrno create(VoIDataSetElement*& out, const char* name, VoXmlReader& reader,
                          const VoDataSetTokenMap* tokens, const VoDataSetParameterMap* parameters,
                          const VoDataSetResources& resources, VoFilePriority::Priority priority,
                          std::uint32_t setHandle, std::int32_t order, std::uint32_t depth = 0);

    // An element made by an allocator: destroyed and given back to the
    // resources' working pool.
    static void destroy(VoIDataSetElement* element, VoIAllocPool& pool);

    // Registers one kind from a static initialiser.
    struct Registration {
        Registration(const char* name, const VoIDataSetElement::IAllocator& allocator) {
            it().registerKind(name, allocator);
        }
    };

private:
    struct Row {
        const char* name;
        const VoIDataSetElement::IAllocator* allocator;
    };
    VoDataSetElementFactory() = default;

    Row m_rows[kRowLimit] = {};
    std::uint32_t m_count = 0;
};

// The allocator of a kind T: T's constructor takes (resources, parameters,
// priority, set handle, order, depth).
template <class T>
class VoDataSetElementAllocator : public VoIDataSetElement::IAllocator {
public:
    VoIDataSetElement* create(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                              VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                              std::uint32_t depth) const override {
        if (!resources.workingPool) return nullptr;
        void* memory = resources.workingPool->allocate(sizeof(T), alignof(T));
        if (!memory) return nullptr;
        return ::new (memory) T(resources, parameters, priority, setHandle, order, depth);
    }
};

}  // namespace vorn
