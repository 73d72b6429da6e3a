#include "render/VoPluginManager.h"

#include "core/kernel/VoLog.h"
#include "core/kernel/VoString.h"
#include "render/VoPlugin.h"

namespace vorn {
namespace Render {

std::uint32_t VoPluginManager::hashName(const char* name) {
    std::uint32_t h = 0;
    for (const char* c = name; *c; ++c)
        h = (h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(*c)))) ^ (h >> 8);
    return h;
}

bool VoPluginManager::registerPlugin(VoPlugin* plugin, const char* name) {
    if (!plugin || !name) {
        voTrace("RENDER: plugin registration without a plugin or name refused\n");
        return false;
    }
    // The tables are fixed: a registration past them would write beyond.
    if (m_count >= kMaxPlugins) {
        voTrace("RENDER: plugin \"%s\" not registered: all %d plugin slots are taken\n", name, kMaxPlugins);
        return false;
    }
    const std::uint32_t hash = hashName(name);
    m_buckets[hash & (kBucketCount - 1)].push_back({hash, plugin});
    voStrCopy(m_names[m_count], name, kNameCapacity);
    m_plugins[m_count] = plugin;
    ++m_count;
    return true;
}

VoPlugin* VoPluginManager::getPlugin(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    return m_plugins[index];
}

const char* VoPluginManager::getPluginName(int index) const {
    if (index < 0 || index >= m_count) return nullptr;
    return m_names[index];
}

VoPlugin* VoPluginManager::findPlugin(const char* name) const {
    if (!name) return nullptr;
    const std::uint32_t hash = hashName(name);
    for (const Record& record : m_buckets[hash & (kBucketCount - 1)])
        if (record.hash == hash) return record.plugin;
    return nullptr;
}

bool VoPluginManager::initialisePlugin(VoPlugin* plugin, VoDataSetManager* dataSetManager) {
    if (!plugin || plugin->getState() != VoPlugin::stateConstructed) return false;
    plugin->createDataProcessor(dataSetManager);
    const bool result = plugin->initialise();
    if (result) plugin->setState(VoPlugin::stateInitialised);
    return result;
}

bool VoPluginManager::dataFinalisePlugin(VoPlugin* plugin) {
    if (!plugin || plugin->getState() != VoPlugin::stateDataProcessed) return false;
    const bool result = plugin->finalise();
    if (result) plugin->setState(VoPlugin::stateDataFinalised);
    return result;
}

bool VoPluginManager::renderFinalisePlugin(VoPlugin* plugin) {
    if (!plugin || plugin->getState() != VoPlugin::stateDataFinalised) return false;
    const bool result = plugin->renderFinalise();
    if (result) plugin->setState(VoPlugin::stateRenderFinalised);
    return result;
}

void VoPluginManager::unloadPlugin(VoPlugin* plugin) {
    if (!plugin || plugin->getState() != VoPlugin::stateRenderFinalised) return;
    plugin->unload();
    plugin->setState(VoPlugin::stateInitialised);
}

}  // namespace Render
}  // namespace vorn
