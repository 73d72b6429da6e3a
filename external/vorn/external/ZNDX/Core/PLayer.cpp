#include "ZNDX/Core/PLayer.h"

#include <cstring>

#include "ZNDX/Core/PParser.h"
#include "ZNDX/Core/PRenderInstance.h"
#include "ZNDX/Core/PSemaphore.h"

namespace ZNDX {

PListElement* PLayer::s_listSemaphore = nullptr;
PLayer* PLayer::s_firstLayer = nullptr;
std::uint32_t PLayer::s_lastLayerId = 1;
std::uint32_t PLayer::s_emptyLayerUnion = 0;

namespace {

class ListLock {
public:
    ListLock() {
        if (PLayer::s_listSemaphore) PSemaphore::wait(PLayer::s_listSemaphore);
    }
    ~ListLock() {
        if (PLayer::s_listSemaphore) PSemaphore::signal(PLayer::s_listSemaphore);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
};

}  // namespace

PLayer::~PLayer() {
    if (m_allocated) PFree(m_name);
}

PLayer* PLayer::findLocked(const char* name) {
    for (PLayer* layer = s_firstLayer; layer; layer = layer->m_next)
        if (layer->m_name && std::strcmp(layer->m_name, name) == 0) return layer;
    return nullptr;
}

PLayer* PLayer::getLayerByName(const char* name, bool create) {
    if (!name) return nullptr;
    ListLock lock;
    if (PLayer* found = findLocked(name)) return found;
    if (!create) return nullptr;
    auto* layer = new PLayer;
    if (!layer) return nullptr;
    layer->m_allocated = true;
    if (layer->setNameLocked(name) != PRESULT_OK) {
        delete layer;
        return nullptr;
    }
    layer->m_layerBit = s_lastLayerId;
    s_lastLayerId <<= 1;
    return layer;
}

PResult PLayer::setName(const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    ListLock lock;
    return setNameLocked(name);
}

PResult PLayer::setNameLocked(const char* name) {
    if (!name) return PRESULT_INVALID_ARGUMENT;
    if (findLocked(name)) return PRESULT_INVALID_TYPE;
    char* copy = PStrdup(name);
    if (!copy) return PRESULT_OUT_OF_MEMORY;
    m_name = copy;
    m_next = s_firstLayer;
    s_firstLayer = this;
    return PRESULT_OK;
}

void PLayer::deleteAllocatedLayers() {
    ListLock lock;
    PLayer** link = &s_firstLayer;
    while (PLayer* layer = *link) {
        if (layer->m_allocated) {
            *link = layer->m_next;
            delete layer;
        } else {
            link = &layer->m_next;
        }
    }
}

void PLayer::filter(PBTreeNode* list, PBTreeNode*& matching, PBTreeNode*& rest, std::uint32_t mask,
                    PProcessBufferSizeRequirements* matchingSizes, PProcessBufferSizeRequirements* restSizes) {
    PBTreeNode** matchingTail = &matching;
    PBTreeNode** restTail = &rest;
    for (PBTreeNode* node = list; node;) {
        PBTreeNode* next = node->next;
        const PRenderInstance* instance = node->instance;
        const bool matches = instance ? (instance->getLayerUnion() & mask) == mask : mask == 0;
        PProcessBufferSizeRequirements* sizes = matches ? matchingSizes : restSizes;
        if (sizes && instance) {
            const std::uint32_t size = instance->getProcessBufferSize();
            sizes->m_total += size;
            if (size > sizes->m_largest) sizes->m_largest = size;
        }
        PBTreeNode**& tail = matches ? matchingTail : restTail;
        *tail = node;
        tail = &node->next;
        node = next;
    }
    *matchingTail = nullptr;
    *restTail = nullptr;
}

PResult PLayerUser::loadLayers(PParser& parser) {
    while (parser.getCurrentElement() == &s_layerElement) {
        const char* name = nullptr;
        if (!parser.getString(s_nameAttributeIndex, name) || !name) return PRESULT_FORMAT_ERROR;
        PLayer* layer = PLayer::getLayerByName(name, true);
        if (!layer) return PRESULT_FORMAT_ERROR;
        const std::uint32_t bit = layer->getLayerBit();
        if ((m_layerUnion & bit) == bit) return PRESULT_INVALID_TYPE;
        m_layerUnion |= bit;
        // Past the element's end to whatever follows it.
        if (!parser.processTag(true) || !parser.processTag(true))
            return parser.getError() != PRESULT_OK ? parser.getError() : PRESULT_BAD_DATA;
    }
    return PRESULT_OK;
}

}  // namespace ZNDX
