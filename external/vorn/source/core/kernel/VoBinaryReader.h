#pragma once
// 8- and 16-bit values over a stream. Byte order 1 (the default) means the
// stream holds the machine's own order; any other value the opposite one, so
// every 16-bit value is swapped on the way.

#include <cstdint>
#include <cstring>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoIStream.h"

namespace vorn {

class VoBinaryReader {
public:
    explicit VoBinaryReader(VoIStream& stream, VoEndianType::Type order = VoEndianType::Native)
        : m_stream(stream), m_order(order) {}

    VOerrno readUint8(std::uint8_t& value) { return m_stream.read(&value, 1); }
    VOerrno readUint16(std::uint16_t& value) {
        std::uint8_t bytes[2] = {0, 0};
        const VOerrno result = m_stream.read(bytes, 2);
        std::memcpy(&value, bytes, 2);
        if (m_order != VoEndianType::Native) value = std::uint16_t((value << 8) | (value >> 8));
        return result;
    }

private:
    VoIStream& m_stream;
    VoEndianType::Type m_order;
};

class VoBinaryWriter {
public:
    explicit VoBinaryWriter(VoIStream& stream, VoEndianType::Type order = VoEndianType::Native)
        : m_stream(stream), m_order(order) {}

    VOerrno writeUint8(std::uint8_t value) { return m_stream.write(&value, 1); }
    VOerrno writeUint16(std::uint16_t value) {
        if (m_order != VoEndianType::Native) value = std::uint16_t((value << 8) | (value >> 8));
        std::uint8_t bytes[2];
        std::memcpy(bytes, &value, 2);
        return m_stream.write(bytes, 2);
    }

private:
    VoIStream& m_stream;
    VoEndianType::Type m_order;
};

}  // namespace vorn
