#pragma once
// Registry of the render plugins (one per process, lazily created): names
// and plugins in registration order, and 256 buckets keyed by name hash.

#include <cstdint>
#include <vector>

namespace vorn {

class VoDataSetManager;

namespace Render {

class VoPlugin;

class VoPluginManager {
public:
    static constexpr int kMaxPlugins = 128;
    static constexpr int kNameCapacity = 32;
    static constexpr int kBucketCount = 256;

    VoPluginManager() = default;
    VoPluginManager(const VoPluginManager&) = delete;
    VoPluginManager& operator=(const VoPluginManager&) = delete;
    // Plugins are not destroyed here.
    ~VoPluginManager() = default;

    // h = (h * 33 + c) ^ (h >> 8) over the name's characters taken as signed bytes.
    static std::uint32_t hashName(const char* name);

    // False, logged, when the table already holds kMaxPlugins plugins or the
    // plugin or name is null. Names longer than 31 characters are stored cut;
    // the hash covers the whole name.
    bool registerPlugin(VoPlugin* plugin, const char* name);
    // Null when index is negative or not below the count.
    VoPlugin* getPlugin(int index) const;
    // The first plugin registered whose name hashes like `name` (names are
    // not compared), or null.
    VoPlugin* findPlugin(const char* name) const;
    const char* getPluginName(int index) const;
    int getPluginCount() const { return m_count; }

    // Only in state 0: gives the plugin its data processor (once), then
    // initialise; true moves it to state 1.
    bool initialisePlugin(VoPlugin* plugin, VoDataSetManager* dataSetManager);
    bool dataFinalisePlugin(VoPlugin* plugin);
    bool renderFinalisePlugin(VoPlugin* plugin);
    void unloadPlugin(VoPlugin* plugin);

private:
    struct Record {
        std::uint32_t hash;
        VoPlugin* plugin;
    };

    char m_names[kMaxPlugins][kNameCapacity] = {};
    VoPlugin* m_plugins[kMaxPlugins] = {};
    std::int32_t m_count = 0;
    std::vector<Record> m_buckets[kBucketCount];
};

}  // namespace Render
}  // namespace vorn
