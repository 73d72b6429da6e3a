#pragma once
// Render instances (the drawables a visible traversal collects), the
// records that list them for a frame, the binary tree they are inserted
// into by sort key, and the sorter that groups them by shader.

#include <cstdint>

#include "ZNDX/Core/PLayer.h"
#include "ZNDX/Core/PObject.h"

namespace ZNDX {

struct PListElement;
class PCameraNode;
class PRenderInstance;
class PRenderInterface;
class PShaderInstance;
class PVisibleRenderNode;
class PVisibleTraversal;

// A render-instance list record; inside a tree `next` chains records of
// equal key behind the tree record.
struct PBTreeNode {
    PBTreeNode* next;
    PBTreeNode* left;
    PBTreeNode* right;
    PRenderInstance* instance;
};

// Records for one frame's tree, handed out in order.
struct PBTreeNodeAllocator {
    // Called with the capacity when no record is left.
    static void (*s_errorHandler)(unsigned capacity);

    unsigned m_capacity = 0;
    unsigned m_count = 0;
    PBTreeNode* m_nodes = nullptr;

    // Null, after the report, when all are used.
    PBTreeNode* allocate();
};

class PRenderInstanceBTree {
public:
    // In-order (left, the record and its chain, right); left and right are
    // cleared, and the root becomes the list's first record.
    PBTreeNode* convertToLinearList(PProcessBufferSizeRequirements& requirements);
    // Smaller keys left, greater right, an equal key directly behind the
    // record that holds it.
    void insert(PBTreeNode& record, std::uint32_t key);
    // A greater depth goes left, any other (equal, smaller, not a number)
    // right; no chains.
    void insertByDepth(PBTreeNode& record, float depth);

    PBTreeNode* m_root = nullptr;
};

class PRenderInstanceSorter {
public:
    static constexpr unsigned kContextCount = 8;
    static PListElement* s_sorterAllocSemaphore[kContextCount];
    static unsigned s_sorterGeneration[kContextCount];
    static unsigned s_allocGeneration;

    explicit PRenderInstanceSorter(bool keepOrder = false) : m_keepOrder(keepOrder) {}

    // Puts a record first in the input list.
    void add(PBTreeNode& record) {
        record.next = m_input;
        m_input = &record;
    }
    // Groups the records by shader instance, the instances by shader group
    // and the groups in 16 priority buckets, in linear time.
    PBTreeNode* sort();
    // Sorts when records came since the last sort; adds the totals.
    PBTreeNode* convertToLinearList(PProcessBufferSizeRequirements& requirements);
    void clear() {
        m_input = m_sorted = nullptr;
        m_largest = m_total = 0;
    }

    PBTreeNode* getList() const { return m_input; }
    std::uint32_t getLargestSize() const { return m_largest; }
    std::uint32_t getTotalSize() const { return m_total; }

private:
    PBTreeNode* m_input = nullptr;
    PBTreeNode* m_sorted = nullptr;
    std::uint32_t m_largest = 0;
    std::uint32_t m_total = 0;
    bool m_keepOrder;
};

class PRenderInstance : public PObject, public PLayerUser {
public:
    static PElement s_element;
    static unsigned s_streamCountAttributeIndex;
    static unsigned s_shaderAttributeIndex;
    static constexpr std::uint32_t kProcessBufferSizeMask = 0xFFFFFFu;

    PRenderInstance(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }

    // Enters the traversal's depth tree when the shader group sorts its
    // instances, else its sort tree keyed by the shader instance's sort
    // hash; nothing without a shader instance or its group.
    virtual void addToRender(PVisibleTraversal& traversal);
    // The camera depth of the centre of the owning node's box (the origin
    // without a node).
    virtual float getScreenDepth(const PCameraNode& camera) const;
    virtual void updateRenderSortHash();
    // Draws the instance with what the shader has set; nothing here.
    virtual void submit(PRenderInterface&) {}

    PShaderInstance* getShaderInstance() const { return m_shaderInstance; }
    void setShaderInstanceLink(PShaderInstance* instance) { m_shaderInstance = instance; }
    PVisibleRenderNode* getNode() const { return m_node; }
    void setNode(PVisibleRenderNode* node) { m_node = node; }
    PRenderInstance* getNext() const { return m_next; }
    void setNext(PRenderInstance* next) { m_next = next; }
    std::uint32_t getSortKey() const { return m_sortKey; }
    float getSortDepth() const;

    // Bits 1 to 24 of the flags word.
    std::uint32_t getProcessBufferSize() const { return (m_flags >> 1) & kProcessBufferSizeMask; }
    void setProcessBufferSize(std::uint32_t size) {
        m_flags = (m_flags & ~(kProcessBufferSizeMask << 1)) | ((size & kProcessBufferSizeMask) << 1);
    }
    std::uint32_t getCombinedLayerUnion() const { return m_combinedLayerUnion; }

private:
    PVisibleRenderNode* m_node = nullptr;
    PShaderInstance* m_shaderInstance = nullptr;
    PRenderInstance* m_next = nullptr;
    std::uint32_t m_sortKey = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_combinedLayerUnion = PLayer::s_emptyLayerUnion;
};

}  // namespace ZNDX
