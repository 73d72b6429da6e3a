#include "core/kernel/VoBitBuffer.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vorn {

namespace {

constexpr std::uint32_t kTagRange = 16;

std::uint32_t bitsOfRange(std::uint32_t range) {
    std::uint32_t bits = 0;
    while (range) ++bits, range >>= 1;
    return bits;
}

// Float to unsigned 32 bits without ever converting a NaN or an out-of-range
// value: NaN and anything not above 0 give 0, anything from 2^32 up the maximum.
std::uint32_t saturatedUInt32(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t floatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float bitsFloat(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void toLittleEndian(std::uint32_t value, unsigned char* bytes) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t fromLittleEndian(const unsigned char* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

float clampFloat(float value, float min, float max) {
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

}  // namespace

// ---------------------------------------------------------------- lifetime

VoBitBuffer::VoBitBuffer(VoIAllocPool& pool, unsigned int bytes, bool typeCheck)
    : m_pool(&pool), m_writeStorage(nullptr), m_readStorage(nullptr), m_capacityBits(0), m_capacityBytes(0),
      m_writePosition(0), m_readPosition(1), m_readFailed(false), m_typeCheck(typeCheck) {
    if (bytes) m_writeStorage = static_cast<unsigned char*>(pool.allocate(bytes, 1));
    if (!m_writeStorage) return;
    m_readStorage = m_writeStorage;
    m_capacityBytes = bytes;
    m_capacityBits = bytes * 8;
    writeFlag();
}

VoBitBuffer::VoBitBuffer(unsigned char* storage, unsigned int bytes, bool typeCheck)
    : m_pool(nullptr), m_writeStorage(storage), m_readStorage(storage), m_capacityBits(storage ? bytes * 8 : 0),
      m_capacityBytes(storage ? bytes : 0), m_writePosition(0), m_readPosition(1), m_readFailed(false),
      m_typeCheck(typeCheck) {
    if (storage && bytes) writeFlag();
}

VoBitBuffer::VoBitBuffer(const unsigned char* data, unsigned int bits)
    : m_pool(nullptr), m_writeStorage(nullptr), m_readStorage(data), m_capacityBits(data ? bits : 0),
      m_capacityBytes(data ? (bits + 7) / 8 : 0), m_writePosition(data ? bits : 0), m_readPosition(0),
      m_readFailed(false), m_typeCheck(false) {
    if (data && bits > 0) {
        m_typeCheck = (data[0] & 1) != 0;
        m_readPosition = 1;
    }
}

VoBitBuffer::VoBitBuffer(const VoBitBuffer& source)
    : m_pool(source.m_pool), m_writeStorage(nullptr), m_readStorage(nullptr), m_capacityBits(0), m_capacityBytes(0),
      m_writePosition(source.m_writePosition), m_readPosition(source.m_readPosition),
      m_readFailed(source.m_readFailed), m_typeCheck(source.m_typeCheck) {
    // Without a pool the copy has no storage, and so nothing to read.
    *this = source;
}

VoBitBuffer& VoBitBuffer::operator=(const VoBitBuffer& source) {
    if (&source == this) return *this;
    const std::uint32_t used = static_cast<std::uint32_t>((std::uint64_t{source.m_writePosition} + 7) / 8);
    if (m_capacityBytes < used && ownsStorage()) {
        m_pool->deallocate(m_writeStorage);
        m_writeStorage = nullptr;
        m_readStorage = nullptr;
        m_capacityBits = m_capacityBytes = 0;
    }
    if (!m_writeStorage) {
        if (!m_pool) return *this;
        m_capacityBytes = source.m_capacityBytes;
        m_capacityBits = source.m_capacityBits;
        if (m_capacityBytes) m_writeStorage = static_cast<unsigned char*>(m_pool->allocate(m_capacityBytes, 1));
        if (!m_writeStorage) {
            m_capacityBits = m_capacityBytes = 0;
            m_writePosition = 0;
            return *this;
        }
        m_readStorage = m_writeStorage;
    }
    const std::uint32_t bytes = used < m_capacityBytes ? used : m_capacityBytes;
    if (bytes && source.m_readStorage) std::memcpy(m_writeStorage, source.m_readStorage, bytes);
    // Positions stay inside what was copied, so a smaller target never reads
    // past its storage.
    const std::uint32_t copiedBits = source.m_readStorage ? bytes * 8 : 0;
    m_writePosition = source.m_writePosition < copiedBits ? source.m_writePosition : copiedBits;
    m_readPosition = source.m_readPosition < m_writePosition ? source.m_readPosition : m_writePosition;
    m_readFailed = source.m_readFailed;
    m_typeCheck = source.m_typeCheck;
    return *this;
}

VoBitBuffer::~VoBitBuffer() {
    if (ownsStorage()) m_pool->deallocate(m_writeStorage);
}

void VoBitBuffer::writeFlag() {
    const unsigned char flag = m_typeCheck ? 1 : 0;
    writeBits(&flag, 1);
}

// ---------------------------------------------------------------- raw bits

bool VoBitBuffer::writeBits(const void* source, unsigned int bits) {
    if (!m_writeStorage) return false;
    if (bits == 0) return true;
    if ((std::uint64_t{m_writePosition} + bits - 1) / 8 >= m_capacityBytes) return false;
    const unsigned char* from = static_cast<const unsigned char*>(source);
    std::uint32_t position = m_writePosition;
    for (std::uint32_t done = 0; done < bits;) {
        const std::uint32_t count = bits - done < 8 ? bits - done : 8;
        const std::uint32_t value = from[done / 8] & ((1u << count) - 1);
        const std::uint32_t byte = position / 8, shift = position % 8;
        const std::uint32_t first = count < 8 - shift ? count : 8 - shift;
        const std::uint32_t mask = ((1u << first) - 1) << shift;
        m_writeStorage[byte] = static_cast<unsigned char>((m_writeStorage[byte] & ~mask) | ((value << shift) & mask));
        if (count > first) {
            const std::uint32_t rest = (1u << (count - first)) - 1;
            m_writeStorage[byte + 1] =
                static_cast<unsigned char>((m_writeStorage[byte + 1] & ~rest) | ((value >> first) & rest));
        }
        position += count;
        done += count;
    }
    m_writePosition = position;
    return true;
}

bool VoBitBuffer::readBits(void* destination, unsigned int bits) {
    if (bits == 0) return true;
    if (m_readFailed) return false;
    if (!m_readStorage || std::uint64_t{m_readPosition} + bits > m_writePosition) return fail();
    unsigned char* to = static_cast<unsigned char*>(destination);
    std::uint32_t position = m_readPosition;
    for (std::uint32_t done = 0; done < bits;) {
        const std::uint32_t count = bits - done < 8 ? bits - done : 8;
        const std::uint32_t byte = position / 8, shift = position % 8;
        std::uint32_t value = m_readStorage[byte] >> shift;
        if (shift + count > 8) value |= std::uint32_t{m_readStorage[byte + 1]} << (8 - shift);
        to[done / 8] = static_cast<unsigned char>(value & ((1u << count) - 1));
        position += count;
        done += count;
    }
    m_readPosition = position;
    return true;
}

bool VoBitBuffer::writeRaw32(std::uint32_t value) {
    unsigned char bytes[4];
    toLittleEndian(value, bytes);
    return writeBits(bytes, 32);
}

bool VoBitBuffer::readRaw32(std::uint32_t& value) {
    unsigned char bytes[4] = {};
    if (!readBits(bytes, 32)) return false;
    value = fromLittleEndian(bytes);
    return true;
}

bool VoBitBuffer::writeRanged(std::uint32_t offset, std::uint32_t range) {
    const std::uint32_t width = bitsOfRange(range);
    if (width == 0) return true;
    unsigned char bytes[4];
    toLittleEndian(offset, bytes);
    return writeBits(bytes, width);
}

bool VoBitBuffer::readRanged(std::uint32_t& offset, std::uint32_t range) {
    const std::uint32_t width = bitsOfRange(range);
    unsigned char bytes[4] = {};
    if (!readBits(bytes, width)) return false;
    offset = fromLittleEndian(bytes);
    return true;
}

// ---------------------------------------------------------------- tags

bool VoBitBuffer::writeDataType(Types type) { return !m_typeCheck || writeRanged(type, kTagRange); }

bool VoBitBuffer::readDataType(Types expected) {
    if (!m_typeCheck) return true;
    std::uint32_t tag = 0;
    if (!readRanged(tag, kTagRange)) return false;
    if (tag != expected) return fail();
    return true;
}

bool VoBitBuffer::readRangeTags(Types rangedTag, Types valueTag, bool typeCheck) {
    if (!typeCheck || !m_typeCheck) return true;
    std::uint32_t skipped = 0;
    // The writer's range is skipped, not compared with the reader's.
    return readDataType(rangedTag) && readDataType(valueTag) && readRaw32(skipped) && readDataType(valueTag) &&
           readRaw32(skipped);
}

// ---------------------------------------------------------------- ranged integers

bool VoBitBuffer::writeRangedUInt32(unsigned int value, unsigned int min, unsigned int max) {
    return writeRangedUInt32(value, min, max, true);
}

bool VoBitBuffer::writeRangedUInt32(unsigned int value, unsigned int min, unsigned int max, bool typeCheck) {
    bool ok = true;
    if (typeCheck && m_typeCheck) {
        ok &= writeRanged(TYPE_RANGED_UINT32, kTagRange);
        ok &= writeRanged(TYPE_UINT32, kTagRange);
        ok &= writeRaw32(min);
        ok &= writeRanged(TYPE_UINT32, kTagRange);
        ok &= writeRaw32(max);
    }
    if (value > max) value = max;
    if (value < min) value = min;
    ok &= writeRanged(value - min, max - min);
    return ok;
}

bool VoBitBuffer::writeRangedInt32(int value, int min, int max) {
    bool ok = true;
    if (m_typeCheck) {
        ok &= writeRanged(TYPE_RANGED_INT32, kTagRange);
        ok &= writeRanged(TYPE_INT32, kTagRange);
        ok &= writeRaw32(static_cast<std::uint32_t>(min));
        ok &= writeRanged(TYPE_INT32, kTagRange);
        ok &= writeRaw32(static_cast<std::uint32_t>(max));
    }
    if (value > max) value = max;
    if (value < min) value = min;
    ok &= writeRanged(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(min),
                      static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min));
    return ok;
}

bool VoBitBuffer::readRangedUInt32(unsigned int& value, unsigned int min, unsigned int max) {
    return readRangedUInt32(value, min, max, true);
}

bool VoBitBuffer::readRangedUInt32(unsigned int& value, unsigned int min, unsigned int max, bool typeCheck) {
    if (!readRangeTags(TYPE_RANGED_UINT32, TYPE_UINT32, typeCheck)) return false;
    std::uint32_t offset = 0;
    if (!readRanged(offset, max - min)) return false;
    std::uint32_t result = min + offset;
    if (result > max) result = max;
    if (result < min) result = min;
    value = result;
    return true;
}

bool VoBitBuffer::readRangedInt32(int& value, int min, int max) {
    if (!readRangeTags(TYPE_RANGED_INT32, TYPE_INT32, true)) return false;
    std::uint32_t offset = 0;
    if (!readRanged(offset, static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min))) return false;
    int result = static_cast<int>(static_cast<std::uint32_t>(min) + offset);
    if (result > max) result = max;
    if (result < min) result = min;
    value = result;
    return true;
}

// ---------------------------------------------------------------- ranged floats

namespace {
constexpr float kMaxSteps = 4294967296.0f;  // 2^32
}  // namespace

bool VoBitBuffer::writeRangedFloat(float value, float min, float max, float precision) {
    bool ok = true;
    if (m_typeCheck) {
        ok &= writeRanged(TYPE_RANGED_FLOAT, kTagRange);
        for (const float part : {min, max, precision}) {
            ok &= writeRanged(TYPE_FLOAT32, kTagRange);
            ok &= writeRaw32(floatBits(part));
        }
    }
    const float step = std::fabs(precision);
    const float steps = (max - min) / step;
    if (steps > kMaxSteps) {
        if (m_typeCheck) ok &= writeRanged(TYPE_FLOAT32, kTagRange);
        ok &= writeRaw32(floatBits(value));
        return ok;
    }
    // A precision of 0 or a NaN anywhere gives NaN steps: no value bits, and
    // the reader gets min back. A NaN value is written as min.
    const std::uint32_t count = saturatedUInt32(steps);
    float quantised = (clampFloat(value, min, max) - min) / step + 0.5f;
    if (quantised > steps) quantised = steps;
    std::uint32_t integer = saturatedUInt32(quantised);
    if (integer > count) integer = count;
    ok &= writeRanged(integer, count);
    return ok;
}

bool VoBitBuffer::writeRangedFloatClamped(float value, float min, float max, float precision) {
    return writeRangedFloat(clampFloat(value, min, max), min, max, precision);
}

bool VoBitBuffer::readRangedFloat(float& value, float min, float max, float precision) {
    if (m_typeCheck) {
        std::uint32_t skipped = 0;
        if (!readDataType(TYPE_RANGED_FLOAT)) return false;
        for (int i = 0; i < 3; ++i)
            if (!readDataType(TYPE_FLOAT32) || !readRaw32(skipped)) return false;
    }
    const float step = std::fabs(precision);
    const float steps = (max - min) / step;
    float result;
    if (steps > kMaxSteps) {
        std::uint32_t bits = 0;
        if (!readDataType(TYPE_FLOAT32) || !readRaw32(bits)) return false;
        result = bitsFloat(bits);
    } else {
        std::uint32_t integer = 0;
        if (!readRanged(integer, saturatedUInt32(steps))) return false;
        result = integer ? static_cast<float>(integer) * step + min : min;
    }
    value = clampFloat(result, min, max);
    return true;
}

// ---------------------------------------------------------------- joining

bool VoBitBuffer::append(VoBitBuffer& source) {
    if (m_typeCheck != source.m_typeCheck || !m_writeStorage) return false;
    if (source.m_writePosition <= 1) return true;
    const std::uint32_t bits = source.m_writePosition - 1;
    if ((bits + 7) / 8 > kAppendStagingBytes) return false;
    unsigned char staging[kAppendStagingBytes];
    const std::uint32_t saved = source.m_readPosition;
    source.m_readPosition = 1;
    const bool read = source.readBits(staging, bits);
    source.m_readPosition = saved > 1 ? saved : 1;
    return read && writeBits(staging, bits);
}

}  // namespace vorn
