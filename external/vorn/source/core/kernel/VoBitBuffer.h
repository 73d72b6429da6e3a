#pragma once
// Values packed into a stream of bits with no byte alignment: the wire format
// of network packets and replay frames. Stream bit k is bit (k mod 8) of byte
// k / 8, least significant first; bit 0 tells whether every value carries a
// type tag (and ranged values their range).

#include <cstdint>

#include "core/memory/VoIAllocPool.h"

namespace vorn {

class VoBitBuffer {
public:
    // Type tags, each written as a ranged unsigned value in [0, 16] (5 bits).
    enum Types : std::uint32_t {
        TYPE_BOOL = 1,
        TYPE_INT8 = 2,
        TYPE_UINT8 = 3,
        TYPE_INT16 = 4,
        TYPE_UINT16 = 5,
        TYPE_INT32 = 6,
        TYPE_UINT32 = 7,
        TYPE_INT64 = 8,
        TYPE_UINT64 = 9,
        TYPE_RANGED_INT32 = 10,
        TYPE_RANGED_UINT32 = 11,
        TYPE_FLOAT32 = 12,
        TYPE_FLOAT64 = 13,
        TYPE_RANGED_FLOAT = 14,
        TYPE_STRING = 15,
        TYPE_BLOCK = 16,
    };
    static constexpr std::uint32_t kAppendStagingBytes = 1500;

    // Owns `bytes` bytes of the pool.
    VoBitBuffer(VoIAllocPool& pool, unsigned int bytes, bool typeCheck);
    // Over caller storage, neither owned nor freed.
    VoBitBuffer(unsigned char* storage, unsigned int bytes, bool typeCheck);
    // A read-only view of a received stream of `bits` bits.
    VoBitBuffer(const unsigned char* data, unsigned int bits);
    VoBitBuffer(const VoBitBuffer& source);
    VoBitBuffer& operator=(const VoBitBuffer& source);
    ~VoBitBuffer();

    bool writeBits(const void* source, unsigned int bits);
    // Fails (and every later read with it) past the written length.
    bool readBits(void* destination, unsigned int bits);

    bool writeRangedUInt32(unsigned int value, unsigned int min, unsigned int max);
    bool writeRangedUInt32(unsigned int value, unsigned int min, unsigned int max, bool typeCheck);
    bool writeRangedInt32(int value, int min, int max);
    bool readRangedUInt32(unsigned int& value, unsigned int min, unsigned int max);
    bool readRangedUInt32(unsigned int& value, unsigned int min, unsigned int max, bool typeCheck);
    bool readRangedInt32(int& value, int min, int max);

    // Writes a tag when the buffer carries tags; true otherwise.
    bool writeDataType(Types type);
    // Reads a tag when the buffer carries tags; a different tag fails.
    bool readDataType(Types expected);
    bool getTypeCheck() const { return m_typeCheck; }

    bool writeRangedFloat(float value, float min, float max, float precision);
    bool writeRangedFloatClamped(float value, float min, float max, float precision);
    bool readRangedFloat(float& value, float min, float max, float precision);

    // Appends the source's values (without its flag bit).
    bool append(VoBitBuffer& source);

    // The stream length in bits.
    std::uint32_t getLength() const { return m_writePosition; }
    std::uint32_t getReadPosition() const { return m_readPosition; }
    std::uint32_t getCapacityBits() const { return m_capacityBits; }
    std::uint32_t getCapacityBytes() const { return m_capacityBytes; }
    const unsigned char* getData() const { return m_readStorage; }
    bool hasReadFailed() const { return m_readFailed; }

private:
    bool ownsStorage() const { return m_pool && m_writeStorage; }
    void writeFlag();
    bool writeRaw32(std::uint32_t bits);
    bool readRaw32(std::uint32_t& bits);
    bool writeRanged(std::uint32_t offset, std::uint32_t range);
    bool readRanged(std::uint32_t& offset, std::uint32_t range);
    bool readRangeTags(Types rangedTag, Types valueTag, bool typeCheck);
    bool fail() {
        m_readFailed = true;
        return false;
    }

    VoIAllocPool* m_pool;
    unsigned char* m_writeStorage;
    const unsigned char* m_readStorage;
    std::uint32_t m_capacityBits;
    std::uint32_t m_capacityBytes;
    std::uint32_t m_writePosition;
    std::uint32_t m_readPosition;
    bool m_readFailed;
    bool m_typeCheck;
};

}  // namespace vorn
