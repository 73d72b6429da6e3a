#include "types/VoUtcTimestamp.h"

#include "core/locale/VoLocale.h"
#include "types/VoStreamCount.h"

namespace vorn {

void VoUtcTimestamp::setFromCurrentTime() { m_seconds = voGetCurrentTimeStamp(); }

VOerrno VoUtcTimestamp::writeToStream(VoIStream& stream, VoEndianType::Type order) const {
    return voWriteCount32(stream, static_cast<std::uint32_t>(m_seconds), order);
}

VOerrno VoUtcTimestamp::readFromStream(VoIStream& stream, VoEndianType::Type order) {
    std::uint32_t seconds = 0;
    if (VOerrno result = voReadCount32(stream, seconds, order)) return result;
    m_seconds = seconds;
    return VO_EOK;
}

}  // namespace vorn
