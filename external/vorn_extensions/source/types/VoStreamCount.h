#pragma once
// The 32-bit unsigned counts of the stream forms, in the chosen byte order.

#include <cstdint>
#include <cstring>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "core/types/VoTypeInfo.h"

namespace vorn {

inline void voOrderCount32(std::uint8_t* bytes, VoEndianType::Type order) {
    if (order == VoEndianType::Little) return;
    std::uint8_t swapped[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    std::memcpy(bytes, swapped, sizeof swapped);
}

inline VOerrno voWriteCount32(VoIStream& stream, std::uint32_t count, VoEndianType::Type order) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &count, sizeof bytes);
    voOrderCount32(bytes, order);
    return voStreamTransferWrite(stream, bytes, sizeof bytes);
}

// The count is unchanged on failure.
inline VOerrno voReadCount32(VoIStream& stream, std::uint32_t& count, VoEndianType::Type order) {
    std::uint8_t bytes[4];
    if (VOerrno result = voStreamTransferRead(stream, bytes, sizeof bytes)) return result;
    voOrderCount32(bytes, order);
    std::memcpy(&count, bytes, sizeof bytes);
    return VO_EOK;
}

}  // namespace vorn
