#pragma once
// The data context handed to the save collections. This build protects
// nothing: a new context is always established, online use is allowed and
// the time stamp is 0.

#include <cstdint>

namespace vorn {

class VoIProtectedDataContext {
public:
    virtual ~VoIProtectedDataContext() = default;
    virtual std::uint32_t establishNewContext() = 0;
    virtual bool isOnlineEnabled() const = 0;
    virtual std::uint64_t getTimeStamp() const = 0;
};

class VoProtectedDataContext : public VoIProtectedDataContext {
public:
    std::uint32_t establishNewContext() override { return 0; }
    bool isOnlineEnabled() const override { return true; }
    std::uint64_t getTimeStamp() const override { return 0; }
};

}  // namespace vorn
