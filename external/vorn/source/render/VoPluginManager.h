#pragma once
// Registry of the render plugins (one per process, lazily created).

namespace vorn {
namespace Render {

class VoPluginManager {
public:
    VoPluginManager() = default;
    VoPluginManager(const VoPluginManager&) = delete;
    VoPluginManager& operator=(const VoPluginManager&) = delete;
    ~VoPluginManager() = default;
};

}  // namespace Render
}  // namespace vorn
