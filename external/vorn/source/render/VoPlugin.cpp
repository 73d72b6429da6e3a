#include "render/VoPlugin.h"

#include "core/kernel/VoSingleton.h"
#include "render/VoPluginManager.h"

namespace vorn {
namespace Render {

VoPluginDataProcessor::VoPluginDataProcessor(VoDataSetManager* manager, VoPlugin& plugin)
    : VoIDataSetDataProcessor(manager, plugin.getName()), m_plugin(plugin) {}

VoPluginDataProcessor::~VoPluginDataProcessor() { leave(); }

VOerrno VoPluginDataProcessor::process(VoIDataSetDataPackage& package) {
    const std::uint32_t state = m_plugin.getState();
    if (state < VoPlugin::stateInitialised || state > VoPlugin::stateRenderFinalised) return VO_EOK;
    const VOerrno result = m_plugin.process(package);
    const std::uint32_t now = m_plugin.getState();
    const bool keep = m_plugin.getKeepFinalised() &&
                      (now == VoPlugin::stateDataFinalised || now == VoPlugin::stateRenderFinalised);
    if (!keep) m_plugin.setState(VoPlugin::stateDataProcessed);
    return result;
}

VOerrno VoPluginDataProcessor::isRequired(const VoIDataSetDataPackage& package) {
    const std::uint32_t state = m_plugin.getState();
    if (state < VoPlugin::stateInitialised || state > VoPlugin::stateRenderFinalised) return VO_EOK;
    return m_plugin.isRequired(package);
}

VoPlugin::VoPlugin(const char* name, VoPluginManager* manager) : m_name(name) {
    (manager ? *manager : VoSingleton<VoPluginManager>::it()).registerPlugin(this, name);
}

VoPlugin::~VoPlugin() {
    if (m_dataProcessor) m_dataProcessor->~VoPluginDataProcessor();
}

void VoPlugin::createDataProcessor(VoDataSetManager* manager) {
    if (!m_dataProcessor) m_dataProcessor = new (m_processorStorage) VoPluginDataProcessor(manager, *this);
}

}  // namespace Render
}  // namespace vorn
