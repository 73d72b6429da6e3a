#pragma once
// 8- and 16-bit values over a stream, swapped unless the byte order is 1.

#include <cstdint>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoIStream.h"

namespace vorn {

class VoBinaryReader {
public:
    explicit VoBinaryReader(VoIStream& stream, VoEndianType::Type order = VoEndianType::Little)
        : m_stream(stream), m_order(order) {}

    VOerrno readUint8(std::uint8_t& value) { return m_stream.read(&value, 1); }
    VOerrno readUint16(std::uint16_t& value) {
        std::uint8_t bytes[2] = {0, 0};
        const VOerrno result = m_stream.read(bytes, 2);
        value = m_order == VoEndianType::Little ? std::uint16_t(bytes[0] | (bytes[1] << 8))
                                                : std::uint16_t((bytes[0] << 8) | bytes[1]);
        return result;
    }

private:
    VoIStream& m_stream;
    VoEndianType::Type m_order;
};

class VoBinaryWriter {
public:
    explicit VoBinaryWriter(VoIStream& stream, VoEndianType::Type order = VoEndianType::Little)
        : m_stream(stream), m_order(order) {}

    VOerrno writeUint8(std::uint8_t value) { return m_stream.write(&value, 1); }
    VOerrno writeUint16(std::uint16_t value) {
        const std::uint8_t low = std::uint8_t(value & 0xFF), high = std::uint8_t(value >> 8);
        const std::uint8_t bytes[2] = {m_order == VoEndianType::Little ? low : high,
                                       m_order == VoEndianType::Little ? high : low};
        return m_stream.write(bytes, 2);
    }

private:
    VoIStream& m_stream;
    VoEndianType::Type m_order;
};

}  // namespace vorn
