#pragma once
// The hardware-settings configuration document (one per process, lazily
// created).

namespace vorn {
namespace hardwareSettings {

class Config {
public:
    Config() = default;
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;
    virtual ~Config() {}
};

}  // namespace hardwareSettings
}  // namespace vorn
