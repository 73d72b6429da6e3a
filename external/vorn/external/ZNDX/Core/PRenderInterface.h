#pragma once
// Objects bound to a render interface (data blocks, textures) and the
// interface itself. This render interface keeps each bound block's data in
// memory of its own, which map hands out, and counts what it is asked to
// draw; a graphics back end derives from it.

#include <cstdint>
#include <vector>

#include "ZNDX/Core/PDataType.h"
#include "ZNDX/Core/PObject.h"

namespace ZNDX {

class PDataBlock;
class PRenderInterface;
class PRenderNode;
class PSegmentSet;
class PShader;
class PShaderGroup;
class PShaderInstance;

// What a render interface keeps for a bound object.
struct PRenderInterfaceBoundData {
    std::vector<std::uint8_t> memory;
    unsigned mapCount = 0;
};

class PRenderInterfaceBound : public PObject {
public:
    static PElement s_element;
    static unsigned s_localDataAttributeIndex;
    static unsigned s_isRenderTargetAttributeIndex;
    static unsigned s_allocateSystemAttributeIndex;
    static unsigned s_prioritizeReadAttributeIndex;
    static unsigned s_automaticBindAttributeIndex;
    static unsigned s_discardLocalAfterBindAttributeIndex;
    enum : std::uint32_t { kLocalData = 1u << 0, kPrioritizeRead = 1u << 3, kAutomaticBind = 1u << 4, kDynamic = 1u << 6 };

    PRenderInterfaceBound(PDatabase& database, const char* name) : PObject(database, name) {}
    const PElement& getType() const override { return s_element; }

    virtual void setLocalData(bool local);
    virtual void setIsDynamic(bool dynamic);
    bool getLocalData() const { return m_flags & kLocalData; }
    bool getIsDynamic() const { return m_flags & kDynamic; }
    PRenderInterfaceBoundData* getBinding() const { return m_binding; }

protected:
    friend class PRenderInterface;
    PRenderInterfaceBoundData* m_binding = nullptr;
    std::uint32_t m_flags = kLocalData | kPrioritizeRead | kAutomaticBind;
};

struct PDataBlockStreamDefinition {
    const PRenderDataType* renderType;
    const PDataType* dataType;
    unsigned stride;
    unsigned offset;
};

class PDataBlock : public PRenderInterfaceBound {
public:
    static PElement s_element;
    // Where blocks bind while they load; null: they do not.
    static PRenderInterface* s_targetRenderInterface;
    static unsigned s_streamCountAttributeIndex;
    static unsigned s_sizeAttributeIndex;
    static unsigned s_elementCountAttributeIndex;
    static PElement s_streamElement;
    static unsigned s_dataTypeAttributeIndex;
    static unsigned s_renderTypeAttributeIndex;
    static unsigned s_strideAttributeIndex;
    static unsigned s_offsetAttributeIndex;
    static PElement s_dataElement;
    PDataBlock(PDatabase& database, const char* name) : PRenderInterfaceBound(database, name) {}
    ~PDataBlock() override;
    const PElement& getType() const override { return s_element; }

    // Frees the local buffer when the flag goes off.
    void setLocalData(bool local) override;

    // One element holds every stream in turn; with local data a buffer of
    // elementCount elements is allocated. 1 for no definitions, 5 for an
    // unknown type or no render type, 13 when the buffer cannot be made.
    PResult setInterleavedStreams(unsigned elementCount, unsigned streamCount,
                                  const PRenderStreamDefinition* streams);
    // Local buffer of `size` bytes, keeping what fits; 13 on failure.
    PResult reallocateBuffer(unsigned size);
    // Sets the count when within the capacity; whether it now equals it.
    virtual bool reduceElementCount(unsigned count);
    // Sets count and capacity, the local buffer following; 13 on failure.
    PResult setElementCapacity(unsigned count);
    // The binding, null when the interface refused.
    virtual PRenderInterfaceBoundData* bind(PRenderInterface& renderInterface);
    virtual void unbind(PRenderInterface& renderInterface);

    unsigned getElementCount() const { return m_elementCount; }
    unsigned getElementCapacity() const { return m_elementCapacity; }
    unsigned getStride() const { return m_streams.empty() ? 0 : m_streams.front().stride; }
    unsigned getSize() const { return m_size; }
    std::uint8_t* getLocalBuffer() const { return m_localBuffer; }
    const std::vector<PDataBlockStreamDefinition>& getStreams() const { return m_streams; }

private:
    std::vector<PDataBlockStreamDefinition> m_streams;
    unsigned m_size = 0;
    std::uint8_t* m_localBuffer = nullptr;
    unsigned m_elementCount = 0;
    unsigned m_elementCapacity = 0;
};

// A block whose data lives with the render interface and is written
// through map and unmap.
class PDataBlockBuffered : public PDataBlock {
public:
    static PElement s_element;
    PDataBlockBuffered(PDatabase& database, const char* name) : PDataBlock(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PTexture : public PRenderInterfaceBound {
public:
    static PElement s_element;
    // Load-wide options the engine's storage adapter sets around a load.
    static void* (*s_allocCallback)(unsigned, unsigned, unsigned);
    static void (*s_deallocCallback)(void*);
    static bool s_bindTexturesAfterLoad;
    static PDatabase* s_overwriteTextureDatabase;
    static unsigned s_widthAttributeIndex;
    static unsigned s_heightAttributeIndex;
    static unsigned s_depthAttributeIndex;
    static unsigned s_texelFormatAttributeIndex;
    static unsigned s_transientAttributeIndex;
    static unsigned s_wrapSAttributeIndex;
    static unsigned s_wrapTAttributeIndex;
    static unsigned s_wrapRAttributeIndex;
    static unsigned s_minFilterAttributeIndex;
    static unsigned s_magFilterAttributeIndex;
    static unsigned s_automipmapAttributeIndex;
    static unsigned s_numberMipMapLevelsAttributeIndex;
    static unsigned s_msaaTypeAttributeIndex;
    static unsigned s_gammaRemapRAttributeIndex;
    static unsigned s_gammaRemapGAttributeIndex;
    static unsigned s_gammaRemapBAttributeIndex;
    static unsigned s_gammaRemapAAttributeIndex;
    static unsigned s_enableCompareAttributeIndex;
    static unsigned s_maxAnisotropyAttributeIndex;
    static unsigned s_lodBiasAttributeIndex;
    static unsigned s_enableVertexTextureAttributeIndex;
    static unsigned s_borderColorAttributeIndex;
    static unsigned s_imageBlockCountAttributeIndex;
    static unsigned s_mipZeroAbsentAttributeIndex;
    static PElement s_imageElement;
    static PElement s_mipmapElement;
    PTexture(PDatabase& database, const char* name) : PRenderInterfaceBound(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PCubeMapTexture : public PTexture {
public:
    static PElement s_element;
    PCubeMapTexture(PDatabase& database, const char* name) : PTexture(database, name) {}
    const PElement& getType() const override { return s_element; }
};

class PRenderInterface {
public:
    static PElement s_element;
    PRenderInterface() = default;
    virtual ~PRenderInterface();
    PRenderInterface(const PRenderInterface&) = delete;
    PRenderInterface& operator=(const PRenderInterface&) = delete;

    // Device memory for the block's capacity; null when it has no streams.
    virtual PRenderInterfaceBoundData* bindDataBlock(PDataBlock& block);
    virtual void unbindDataBlock(PDataBlock& block);
    // The bound block's bytes [offset, offset + count); null when the block
    // is not bound or the range leaves its memory.
    virtual void* map(PDataBlock& block, unsigned byteOffset, unsigned byteCount);
    virtual void unmap(PDataBlock& block);

    // Called by the database renderer for every instance it draws.
    virtual void beginFrame(unsigned width, unsigned height);
    virtual void drawInstance(const PRenderNode& node, const PSegmentSet& segments, const PShaderInstance& shader);
    // The shader that draws the group here; none by default.
    virtual PShader* selectShader(PShaderGroup&) { return nullptr; }

    unsigned getBoundCount() const { return m_boundCount; }
    unsigned getDrawCount() const { return m_drawCount; }
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }

private:
    unsigned m_boundCount = 0;
    unsigned m_drawCount = 0;
    unsigned m_width = 0;
    unsigned m_height = 0;
};

}  // namespace ZNDX
