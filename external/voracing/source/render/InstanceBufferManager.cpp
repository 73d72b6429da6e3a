#include "render/InstanceBufferManager.h"

#include "ZNDX/Core/PDatabase.h"
#include "ZNDX/Core/PRenderInterface.h"

namespace vorn {

namespace {
const char kBlockName[] = "instanceBuffer";
}

InstanceBufferManager::InstanceBufferManager(ZNDX::PRenderInterface& renderInterface, unsigned int database,
                                             bool localData)
    : m_renderInterface(renderInterface), m_database(database) {
    ZNDX::PDatabase* db = ZNDX::PLinkResolver::writeLock(database, false);
    if (!db) return;
    const ZNDX::PElement& element = localData ? ZNDX::PDataBlock::s_element : ZNDX::PDataBlockBuffered::s_element;
    auto* block = static_cast<ZNDX::PDataBlock*>(db->createObject(element, kBlockName, nullptr));
    if (block && db->postCreateObject(*block) != ZNDX::PRESULT_OK) {
        delete block;
        block = nullptr;
    }
    (localData ? m_localBlock : m_bufferedBlock) = block;
    ZNDX::PLinkResolver::releaseWriteLock(db);
}

InstanceBufferManager::~InstanceBufferManager() {
    ZNDX::PDataBlock* block = getDataBlock();
    // The database may have gone first, taking the block with it.
    ZNDX::PDatabase* db = ZNDX::PLinkResolver::checkIfLoaded(m_database);
    if (!block || !db || db->getObject(kBlockName) != block) return;
    unbind();
    delete block;
}

ZNDX::PDataBlock* InstanceBufferManager::getDataBlock() const { return m_bufferedBlock ? m_bufferedBlock : m_localBlock; }

void InstanceBufferManager::unbind() {
    if (m_bound) getDataBlock()->unbind(m_renderInterface);
    m_bound = false;
}

bool InstanceBufferManager::initialise(const ZNDX::PRenderStreamDefinition* streams, unsigned int streamCount,
                                       unsigned int count) {
    unbind();
    ZNDX::PDataBlock* block = getDataBlock();
    if (streamCount == 0 || !block) return true;
    for (unsigned int i = 0; i < streamCount; ++i)
        if (const ZNDX::PDataType* type = ZNDX::PDataType::getById(streams[i].dataType)) m_stride += type->getSize();
    block->setIsDynamic(true);
    block->setLocalData(m_localBlock != nullptr);
    block->setInterleavedStreams(count, streamCount, streams);
    return true;
}

void InstanceBufferManager::reserveBufferSpace(unsigned int count) {
    if (!m_bound) m_reserved += count;
}

bool InstanceBufferManager::finalise() {
    m_bound = false;
    ZNDX::PDataBlock* block = getDataBlock();
    if (m_reserved == 0 || !block) return false;
    block->unbind(m_renderInterface);
    // The local buffer follows the count, so sections up to the reserved
    // number stay inside it.
    if (block->setElementCapacity(m_reserved) != ZNDX::PRESULT_OK) return false;
    m_bound = block->bind(m_renderInterface) != nullptr;
    return m_bound;
}

void InstanceBufferManager::prepareForRender() {
    if (m_reserved && m_bound) getDataBlock()->reduceElementCount(m_fill);
    m_fill = 0;
}

void* InstanceBufferManager::lockReservedSection(unsigned int count, unsigned int& first) {
    first = m_fill;
    m_lockedCount = 0;
    ZNDX::PDataBlock* block = getDataBlock();
    if (!block || std::uint64_t(m_fill) + count > block->getElementCapacity()) return nullptr;
    void* section = nullptr;
    if (m_bufferedBlock) {
        section = m_renderInterface.map(*m_bufferedBlock, m_fill * m_stride, count * m_stride);
    } else if (std::uint8_t* local = m_localBlock->getLocalBuffer()) {
        section = local + std::size_t(m_fill) * m_stride;
    }
    if (section) m_lockedCount = count;
    return section;
}

void InstanceBufferManager::unlockReservedSection() {
    if (m_bufferedBlock && m_lockedCount) m_renderInterface.unmap(*m_bufferedBlock);
    m_fill += m_lockedCount;
    m_lockedCount = 0;
}

bool InstanceBufferManager::unload() {
    if (m_bound) {
        ZNDX::PDataBlock* block = getDataBlock();
        unbind();
        block->setElementCapacity(0);
    }
    m_reserved = 0;
    m_fill = 0;
    return true;
}

}  // namespace vorn
