#include "ZNDX/Core/PRenderInstance.h"

#include <cstring>

#include "ZNDX/Core/PNode.h"
#include "ZNDX/Core/PPrintf.h"
#include "ZNDX/Core/PSemaphore.h"
#include "ZNDX/Core/PShader.h"
#include "ZNDX/Core/PTraversal.h"

namespace ZNDX {

PListElement* PRenderInstanceSorter::s_sorterAllocSemaphore[kContextCount] = {};
unsigned PRenderInstanceSorter::s_sorterGeneration[kContextCount] = {};
unsigned PRenderInstanceSorter::s_allocGeneration = 0;
void (*PBTreeNodeAllocator::s_errorHandler)(unsigned) = nullptr;

PBTreeNode* PBTreeNodeAllocator::allocate() {
    if (m_count >= m_capacity || !m_nodes) {
        ZNDX_PRINTF("Out of nodes in PBTreeNodeAllocator\n");
        if (s_errorHandler) s_errorHandler(m_capacity);
        return nullptr;
    }
    return &m_nodes[m_count++];
}

void PRenderInstanceBTree::insert(PBTreeNode& record, std::uint32_t key) {
    record.next = record.left = record.right = nullptr;
    PBTreeNode** link = &m_root;
    while (PBTreeNode* node = *link) {
        const std::uint32_t nodeKey = node->instance ? node->instance->getSortKey() : 0;
        if (key == nodeKey) {
            record.next = node->next;
            node->next = &record;
            return;
        }
        link = key < nodeKey ? &node->left : &node->right;
    }
    *link = &record;
}

void PRenderInstanceBTree::insertByDepth(PBTreeNode& record, float depth) {
    record.next = record.left = record.right = nullptr;
    PBTreeNode** link = &m_root;
    while (PBTreeNode* node = *link) {
        const float nodeDepth = node->instance ? node->instance->getSortDepth() : 0.0f;
        link = depth > nodeDepth ? &node->left : &node->right;
    }
    *link = &record;
}

PBTreeNode* PRenderInstanceBTree::convertToLinearList(PProcessBufferSizeRequirements&) {
    // Right rotations turn the tree into a vine in key order without a
    // stack, so a tree of any depth converts.
    PBTreeNode head{nullptr, nullptr, m_root, nullptr};
    PBTreeNode* tail = &head;
    PBTreeNode* rest = m_root;
    while (rest) {
        if (!rest->left) {
            tail = rest;
            rest = rest->right;
        } else {
            PBTreeNode* left = rest->left;
            rest->left = left->right;
            left->right = rest;
            rest = left;
            tail->right = left;
        }
    }
    PBTreeNode* first = nullptr;
    PBTreeNode** link = &first;
    for (PBTreeNode* node = head.right; node;) {
        PBTreeNode* following = node->right;
        node->left = node->right = nullptr;
        *link = node;
        PBTreeNode* last = node;
        while (last->next) last = last->next;
        link = &last->next;
        node = following;
    }
    *link = nullptr;
    m_root = first;
    return first;
}

PBTreeNode* PRenderInstanceSorter::sort() {
    if (m_sorted) ZNDX_PRINTF("WARNING: re-sorting in ZNDX::POpaqueRenderInstanceSorter, performance may be affected\n");
    std::uint32_t largest = 0;
    std::uint32_t total = 0;
    auto account = [&](const PBTreeNode& record) {
        const std::uint32_t size = record.instance ? record.instance->getProcessBufferSize() : 0;
        total += size;
        if (size > largest) largest = size;
    };
    if (m_keepOrder || !m_input || !m_input->next) {
        for (const PBTreeNode* record = m_input; record; record = record->next) account(*record);
    } else {
        const unsigned context = ++s_allocGeneration % kContextCount;
        PListElement* semaphore = s_sorterAllocSemaphore[context];
        if (semaphore) PSemaphore::wait(semaphore);
        const unsigned generation = ++s_sorterGeneration[context];
        PShaderGroup* buckets[16] = {};
        PBTreeNode* unshaded = nullptr;
        PBTreeNode* unshadedTail = nullptr;
        for (PBTreeNode* record = m_input; record;) {
            PBTreeNode* next = record->next;
            account(*record);
            PShaderInstance* shader = record->instance ? record->instance->getShaderInstance() : nullptr;
            PShaderGroup* group = shader ? shader->getShader() : nullptr;
            if (!group) {
                // An instance whose shader instance has no group has no
                // bucket either: it draws with the unshaded ones.
                record->next = unshaded;
                unshaded = record;
                if (!unshadedTail) unshadedTail = record;
            } else {
                PShaderInstance::SortSlot& slot = shader->m_sortSlots[context];
                if (slot.generation == generation) {
                    record->next = slot.head;
                    slot.head = record;
                } else {
                    slot.generation = generation;
                    record->next = nullptr;
                    slot.head = slot.tail = record;
                    PShaderGroup::SortSlot& groupSlot = group->m_sortSlots[context];
                    if (groupSlot.generation != generation) {
                        groupSlot.generation = generation;
                        groupSlot.firstInstance = nullptr;
                        PShaderGroup*& bucket = buckets[group->getDefaultRenderSortPriority() >> 28];
                        groupSlot.nextInBucket = bucket;
                        bucket = group;
                    }
                    slot.nextInGroup = groupSlot.firstInstance;
                    groupSlot.firstInstance = shader;
                }
            }
            record = next;
        }
        PBTreeNode* first = unshaded;
        PBTreeNode** link = unshadedTail ? &unshadedTail->next : &first;
        for (PShaderGroup* group : buckets)
            for (; group; group = group->m_sortSlots[context].nextInBucket)
                for (PShaderInstance* shader = group->m_sortSlots[context].firstInstance; shader;
                     shader = shader->m_sortSlots[context].nextInGroup) {
                    PShaderInstance::SortSlot& slot = shader->m_sortSlots[context];
                    *link = slot.head;
                    link = &slot.tail->next;
                }
        *link = nullptr;
        m_input = first;
        if (semaphore) PSemaphore::signal(semaphore);
    }
    m_sorted = m_input;
    m_largest = largest;
    m_total = total;
    return m_sorted;
}

PBTreeNode* PRenderInstanceSorter::convertToLinearList(PProcessBufferSizeRequirements& requirements) {
    if (m_input != m_sorted) sort();
    requirements.m_total += m_total;
    if (m_largest > requirements.m_largest) requirements.m_largest = m_largest;
    return m_sorted;
}

void PRenderInstance::updateRenderSortHash() {
    m_sortKey = m_shaderInstance ? m_shaderInstance->getRenderSortHash() : 0;
}

float PRenderInstance::getSortDepth() const {
    float depth;
    std::memcpy(&depth, &m_sortKey, sizeof depth);
    return depth;
}

float PRenderInstance::getScreenDepth(const PCameraNode& camera) const {
    using namespace Vectormath::Aos;
    Point3 centre(0.0f);
    if (m_node) {
        const Vector3 middle = (m_node->getBoundingBoxMin() + m_node->getBoundingBoxMax()) * 0.5f;
        centre = Point3((m_node->getGlobalMatrix() * Point3(middle)).getXYZ());
    }
    return camera.getDepthOfPoint(centre);
}

void PRenderInstance::addToRender(PVisibleTraversal& traversal) {
    if (!m_shaderInstance || !m_shaderInstance->getShader()) return;
    if (m_shaderInstance->getShader()->getInstancesRequireSorting()) {
        // Without a camera there is no depth: all sit at 0.
        const float depth = traversal.getCamera() ? getScreenDepth(*traversal.getCamera()) : 0.0f;
        std::memcpy(&m_sortKey, &depth, sizeof depth);
        PBTreeNode* record = traversal.getDepthAllocator().allocate();
        if (!record) return;
        record->instance = this;
        traversal.getDepthTree().insertByDepth(*record, depth);
        return;
    }
    updateRenderSortHash();
    PBTreeNode* record = traversal.getSortAllocator().allocate();
    if (!record) return;
    record->instance = this;
    traversal.getSortTree().insert(*record, m_sortKey);
}

void PVisibleRenderNode::addRenderInstanceToList(PRenderInstance& instance) {
    instance.setNode(this);
    instance.setNext(m_renderInstances);
    m_renderInstances = &instance;
}

void PVisibleRenderNode::postTransform(PVisibleTraversal& traversal) {
    if (!isEnabled() || m_lastTraversalID == getTraversalID()) return;
    m_lastTraversalID = getTraversalID();
    traversal.addRenderInstanceList(m_renderInstances);
}

}  // namespace ZNDX
