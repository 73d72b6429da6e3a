#pragma once
// What the racing layer asks of the game's data checksum monitor: items
// checked periodically under a tag, and all of a tag's items dropped.

#include "core/kernel/VoErrno.h"

namespace voRacing {

class IDataChecksumMonitor {
public:
    virtual ~IDataChecksumMonitor() = default;
    virtual vorn::VOerrno beginTaggedMonitoring(const void* tag, const void* item, float periodSeconds) = 0;
    virtual void stopTaggedMonitoring(const void* tag) = 0;
};

}  // namespace voRacing
