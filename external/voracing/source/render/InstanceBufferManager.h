#pragma once
// A per-frame vertex buffer of instance data: users reserve room before the
// buffer is finalised, then every frame write their instances into sections
// they lock one after another; the block draws as many as were written.

#include "ZNDX/Core/PDataType.h"

namespace ZNDX {
class PDataBlock;
class PRenderInterface;
}  // namespace ZNDX

namespace vorn {

class InstanceBufferManager {
public:
    // Creates the block "instanceBuffer" in the database: with CPU-side data
    // when `localData`, else one written through the render interface.
    InstanceBufferManager(ZNDX::PRenderInterface& renderInterface, unsigned int database, bool localData);
    ~InstanceBufferManager();
    InstanceBufferManager(const InstanceBufferManager&) = delete;
    InstanceBufferManager& operator=(const InstanceBufferManager&) = delete;

    // Lays the streams out interleaved for `count` elements; called once.
    bool initialise(const ZNDX::PRenderStreamDefinition* streams, unsigned int streamCount, unsigned int count);
    // Ignored once the block is bound.
    void reserveBufferSpace(unsigned int count);
    // Sizes the block to what was reserved and binds it; false when nothing
    // was reserved or the bind failed.
    bool finalise();
    // Start of a frame's filling: the block draws what was written since the
    // last call, and writing starts again at 0.
    void prepareForRender();
    // Room for `count` instances after those written this frame; `first`
    // is the index of the first. Null when the section would pass the
    // reserved instances or the block cannot be written.
    void* lockReservedSection(unsigned int count, unsigned int& first);
    void unlockReservedSection();
    ZNDX::PDataBlock* getDataBlock() const;
    bool unload();

    unsigned int getStride() const { return m_stride; }
    unsigned int getReserved() const { return m_reserved; }
    unsigned int getFill() const { return m_fill; }
    bool isBound() const { return m_bound; }

private:
    void unbind();

    ZNDX::PRenderInterface& m_renderInterface;
    unsigned int m_database;
    ZNDX::PDataBlock* m_bufferedBlock = nullptr;
    ZNDX::PDataBlock* m_localBlock = nullptr;
    unsigned int m_stride = 0;
    unsigned int m_reserved = 0;
    unsigned int m_fill = 0;
    unsigned int m_lockedCount = 0;
    bool m_bound = false;
};

}  // namespace vorn
