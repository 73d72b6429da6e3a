#pragma once
// Seconds since 1970-01-01 00:00:00 UTC. Its stream form keeps the low 32
// bits only, so instants from 1970 up to 2106 survive a round trip.
// A plain value.

#include <cstdint>

#include "core/kernel/VoEndianType.h"
#include "core/kernel/VoErrno.h"
#include "core/kernel/VoIStream.h"
#include "types/VoExtensionTypeInfo.h"

namespace vorn {

class VoUtcTimestamp {
public:
    VoUtcTimestamp() : m_seconds(0) {}
    explicit VoUtcTimestamp(std::int64_t seconds) : m_seconds(seconds) {}

    // The system clock, in whole seconds.
    void setFromCurrentTime();
    std::int64_t getSeconds() const { return m_seconds; }
    void setSeconds(std::int64_t seconds) { m_seconds = seconds; }

    bool operator==(const VoUtcTimestamp& other) const { return m_seconds == other.m_seconds; }

    VOerrno writeToStream(VoIStream& stream, VoEndianType::Type order) const;
    // The 32-bit count, zero-extended; unchanged on failure.
    VOerrno readFromStream(VoIStream& stream, VoEndianType::Type order);

private:
    std::int64_t m_seconds;
};

}  // namespace vorn
