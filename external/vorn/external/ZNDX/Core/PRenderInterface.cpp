#include "ZNDX/Core/PRenderInterface.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace ZNDX {

PElement PRenderInterfaceBound::s_element("RENDERINTERFACEBOUND", nullptr, &PObject::s_element, nullptr, 0, 0);
PElement PDataBlock::s_element("DATABLOCK", &createInstance<PDataBlock>, &PRenderInterfaceBound::s_element, nullptr, 0, PElement::FLAG_LISTABLE);
PElement PDataBlockBuffered::s_element("DATABLOCKBUFFERED", &createInstance<PDataBlockBuffered>, &PDataBlock::s_element, nullptr, 0, 0);
PElement PTexture::s_element("TEXTURE", &createInstance<PTexture>, &PRenderInterfaceBound::s_element, nullptr, 0, 0);
PElement PCubeMapTexture::s_element("CUBEMAPTEXTURE", &createInstance<PCubeMapTexture>, &PTexture::s_element, nullptr, 0, 0);

void PRenderInterfaceBound::setLocalData(bool local) {
    m_flags = local ? m_flags | kLocalData : m_flags & ~kLocalData;
}

void PRenderInterfaceBound::setIsDynamic(bool dynamic) {
    m_flags = dynamic ? m_flags | kDynamic : m_flags & ~kDynamic;
}

PDataBlock::~PDataBlock() {
    delete m_binding;  // a back end that was not asked to unbind keeps nothing of ours
    std::free(m_localBuffer);
}

void PDataBlock::setLocalData(bool local) {
    PRenderInterfaceBound::setLocalData(local);
    if (!local) {
        std::free(m_localBuffer);
        m_localBuffer = nullptr;
    }
}

PResult PDataBlock::setInterleavedStreams(unsigned elementCount, unsigned streamCount,
                                          const PRenderStreamDefinition* streams) {
    if (!streams) return PRESULT_INVALID_ARGUMENT;
    std::vector<PDataBlockStreamDefinition> layout;
    unsigned stride = 0;
    for (unsigned i = 0; i < streamCount; ++i) {
        const PDataType* type = PDataType::getById(streams[i].dataType);
        if (!type || !streams[i].renderType) return PRESULT_INVALID_TYPE;
        layout.push_back({streams[i].renderType, type, 0, stride});
        stride += type->getSize();
    }
    for (PDataBlockStreamDefinition& stream : layout) stream.stride = stride;
    const std::uint64_t size = std::uint64_t(stride) * elementCount;
    if (size > 0xFFFFFFFFu) return PRESULT_OUT_OF_MEMORY;
    std::uint8_t* buffer = nullptr;
    if (getLocalData() && size) {
        buffer = static_cast<std::uint8_t*>(std::aligned_alloc(16, (size + 15) & ~std::uint64_t(15)));
        if (!buffer) return PRESULT_OUT_OF_MEMORY;
        std::memset(buffer, 0, size);
    }
    std::free(m_localBuffer);
    m_localBuffer = buffer;
    m_streams = std::move(layout);
    m_size = static_cast<unsigned>(size);
    m_elementCount = m_elementCapacity = elementCount;
    return PRESULT_OK;
}

PResult PDataBlock::reallocateBuffer(unsigned size) {
    std::uint8_t* buffer = nullptr;
    if (size) {
        buffer = static_cast<std::uint8_t*>(std::aligned_alloc(16, (std::uint64_t(size) + 15) & ~std::uint64_t(15)));
        if (!buffer) return PRESULT_OUT_OF_MEMORY;
        std::memset(buffer, 0, size);
        if (m_localBuffer) std::memcpy(buffer, m_localBuffer, size < m_size ? size : m_size);
    }
    std::free(m_localBuffer);
    m_localBuffer = buffer;
    m_size = size;
    return PRESULT_OK;
}

bool PDataBlock::reduceElementCount(unsigned count) {
    if (count <= m_elementCapacity) m_elementCount = count;
    return m_elementCount == count;
}

PResult PDataBlock::setElementCapacity(unsigned count) {
    const std::uint64_t size = std::uint64_t(getStride()) * count;
    if (size > 0xFFFFFFFFu) return PRESULT_OUT_OF_MEMORY;
    if (getLocalData()) {
        if (PResult result = reallocateBuffer(static_cast<unsigned>(size))) return result;
    } else {
        m_size = static_cast<unsigned>(size);
    }
    m_elementCount = m_elementCapacity = count;
    return PRESULT_OK;
}

PRenderInterfaceBoundData* PDataBlock::bind(PRenderInterface& renderInterface) {
    if (!m_binding) m_binding = renderInterface.bindDataBlock(*this);
    return m_binding;
}

void PDataBlock::unbind(PRenderInterface& renderInterface) {
    if (m_binding) renderInterface.unbindDataBlock(*this);
}

PRenderInterface::~PRenderInterface() = default;

PRenderInterfaceBoundData* PRenderInterface::bindDataBlock(PDataBlock& block) {
    if (block.getStreams().empty()) return nullptr;
    auto* binding = new (std::nothrow) PRenderInterfaceBoundData;
    if (!binding) return nullptr;
    binding->memory.assign(block.getSize(), 0);
    if (block.getLocalBuffer()) std::memcpy(binding->memory.data(), block.getLocalBuffer(), block.getSize());
    ++m_boundCount;
    return binding;
}

void PRenderInterface::unbindDataBlock(PDataBlock& block) {
    delete block.m_binding;
    block.m_binding = nullptr;
    --m_boundCount;
}

void* PRenderInterface::map(PDataBlock& block, unsigned byteOffset, unsigned byteCount) {
    PRenderInterfaceBoundData* binding = block.getBinding();
    if (!binding || std::uint64_t(byteOffset) + byteCount > binding->memory.size()) return nullptr;
    ++binding->mapCount;
    return binding->memory.data() + byteOffset;
}

void PRenderInterface::unmap(PDataBlock& block) {
    if (PRenderInterfaceBoundData* binding = block.getBinding(); binding && binding->mapCount) --binding->mapCount;
}

void PRenderInterface::beginFrame(unsigned width, unsigned height) {
    m_width = width;
    m_height = height;
}

void PRenderInterface::drawInstance(const PRenderNode&, const PSegmentSet&, const PShaderInstance&) { ++m_drawCount; }

}  // namespace ZNDX
