#pragma once
// The "dataset" element: a data set nested in another, from the element's
// own children (inline) or from a definition file. It ends once every
// element of its nested set has ended; a processor, when named, then gets
// the data-set package. The manager's loads use it as their root.

#include <cstdint>

#include "core/dataset/VoIDataSetElement.h"
#include "core/kernel/VoBuffer.h"
#include "core/storage/VoStorageOp.h"

namespace vorn {

class VoDataSet;

class VoDataSetElementDataSet : public VoIDataSetElement {
public:
    class Allocator : public VoDataSetElementAllocator<VoDataSetElementDataSet> {};
    static const Allocator s_allocator;

    // Nested, made by the factory.
    VoDataSetElementDataSet(const VoDataSetResources& resources, const VoDataSetParameterMap* parameters,
                            VoFilePriority::Priority priority, std::uint32_t setHandle, std::int32_t order,
                            std::uint32_t depth);
    // Root of a load: copies both maps (either may be null).
    VoDataSetElementDataSet(const char* name, VoIAllocPool& pool, const VoDataSetResources& resources,
                            VoFilePriority::Priority priority, const VoDataSetTokenMap* tokens,
                            const VoDataSetParameterMap* parameters, bool ordered);
    ~VoDataSetElementDataSet() override;

    VOerrno initialise(VoDataSetElementAttributeMap& map) override;
    VOerrno beginLoad() override;
    VOerrno pollLoadStatus() override;
    VOerrno process() override;
    bool isRequestedDataSet() const override { return m_requested; }
    bool isDataSet() const override { return true; }

    // A root whose definition is in memory: parsed now, on this thread.
    VOerrno beginProcessing(const char* text, std::uint32_t size);
    // Reads a definition into a new nested set (its children are handed to
    // the monitor once the element is queued).
    VOerrno processDefinition(const char* text, std::uint32_t size);
    // Fills the token map from "name=value" pieces; VO_EINVAL for a piece
    // without "=", VO_ERANGE for a name or value over 31 characters.
    VOerrno parseTokens(const char* text);

    // The parent set handed this element to the monitor: an inline element
    // now queues itself and hands its children on.
    void onRegistered(std::int32_t order);
    // Fails a root that can never load (no monitor).
    VOerrno abandon(VOerrno code) { return fail(code); }

    VoDataSet* getDataSet() const { return m_set; }
    bool isOrdered() const { return m_ordered; }
    const VoDataSetTokenMap& getTokens() const { return m_tokens; }
    const VoDataSetParameterMap& getParameters() const { return m_ownParameters; }
    std::uint32_t getDepth() const { return m_depth; }
    VoDataSetDataPackageDataSet& getPackage() { return m_package; }

private:
    VOerrno postLoad();
    VOerrno processStep();
    // Queues the element, then hands the nested children to the monitor.
    VOerrno queueAndRegister();
    void finishSet();
    void discardSet();
    void freeBuffer();

    VoIAllocPool* m_pool = nullptr;
    VoStorageOpRef m_op;
    VoBuffer m_buffer{};
    std::uint64_t m_byteCount = 0;
    VoDataSetTokenMap m_tokens;
    VoDataSetParameterMap m_ownParameters;
    VoDataSet* m_set = nullptr;
    VoDataSetDataPackageDataSet m_package;
    VoStringStatic<256u> m_tokensText;
    VoStringStatic<256u> m_parametersText;
    bool m_ordered = false;
    bool m_requested = false;
    bool m_inlinePending = false;
    std::uint32_t m_depth;
};

}  // namespace vorn
