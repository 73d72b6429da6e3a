#pragma once
// A log that accepts everything and writes nothing: the logs of services
// whose output is not wanted.

#include "core/kernel/VoLog.h"

namespace vorn {

class VoLogDummy : public VoILog {
public:
    ~VoLogDummy() override = default;
    bool open(const char*) override { return true; }
    bool close() override { return true; }
    bool print(const char*, const char*, ...) override { return true; }
    bool printArguments(const char*, const char*, va_list) override { return true; }
    bool write(const char*) override { return true; }
};

}  // namespace vorn
