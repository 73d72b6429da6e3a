#pragma once
// Named layers: process-wide bits that render instances and shader groups
// carry, so that a renderer can draw a subset of a scene.

#include <cstdint>

#include "ZNDX/Core/PElement.h"
#include "ZNDX/Core/PMemory.h"
#include "ZNDX/Core/PResult.h"

namespace ZNDX {

struct PBTreeNode;
struct PListElement;
class PParser;

// Largest single process-buffer size and the total of a set of instances.
struct PProcessBufferSizeRequirements {
    std::uint32_t m_largest = 0;
    std::uint32_t m_total = 0;
};

class PLayer : public PMemoryBase {
public:
    // Guards the list of layers (created by ZNDXInit).
    static PListElement* s_listSemaphore;
    static PLayer* s_firstLayer;
    // The next bit: 1, doubling per layer; 0 once 32 are given out.
    static std::uint32_t s_lastLayerId;
    static std::uint32_t s_emptyLayerUnion;

    PLayer() = default;
    ~PLayer();
    PLayer(const PLayer&) = delete;
    PLayer& operator=(const PLayer&) = delete;

    // The layer of that exact name; when `create` is set, a new one with the
    // next bit if none exists. The look-up and the creation happen under the
    // list semaphore, so two callers naming one new layer get one layer.
    static PLayer* getLayerByName(const char* name, bool create);
    // 1 for null, 5 when a layer of that name exists, 13 when the copy
    // fails; else the layer is put first in the global list.
    PResult setName(const char* name);
    // Splits a record list by the layer mask of each record's instance;
    // both lists keep the input order. Either size record may be null.
    static void filter(PBTreeNode* list, PBTreeNode*& matching, PBTreeNode*& rest, std::uint32_t mask,
                       PProcessBufferSizeRequirements* matchingSizes, PProcessBufferSizeRequirements* restSizes);
    static void deleteAllocatedLayers();

    const char* getName() const { return m_name; }
    std::uint32_t getLayerBit() const { return m_layerBit; }
    PLayer* getNext() const { return m_next; }

private:
    PLayer* m_next = nullptr;
    char* m_name = nullptr;
    std::uint32_t m_layerBit = 0;
    bool m_allocated = false;

    // Callers hold the list semaphore.
    static PLayer* findLocked(const char* name);
    PResult setNameLocked(const char* name);
};

class PLayerUser {
public:
    static PElement s_layerElement;
    static unsigned s_nameAttributeIndex;

    // Reads the "LAYER" elements at the parser's place: 6 for one without a
    // string "name" or when no layer can be had, 5 for a layer named twice
    // (or a layer past the 32nd, whose bit 0 counts as present).
    PResult loadLayers(PParser& parser);

    std::uint32_t getLayerUnion() const { return m_layerUnion; }
    void setLayerUnion(std::uint32_t layers) { m_layerUnion = layers; }

protected:
    std::uint32_t m_layerUnion = PLayer::s_emptyLayerUnion;
};

}  // namespace ZNDX
