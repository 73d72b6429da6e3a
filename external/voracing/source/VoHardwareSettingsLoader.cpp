#include "VoHardwareSettingsLoader.h"

#include "core/kernel/VoSingleton.h"

namespace voRacing {

char HardwareSettingsLoader::m_configName[64] = "hardware_settings_config.xml";
const char HardwareSettingsLoader::m_defaultConfigName[] = "hardware_settings_config.xml";

HardwareSettingsLoader& HardwareSettingsLoader::it() { return vorn::VoSingleton<HardwareSettingsLoader>::it(); }

void HardwareSettingsLoader::setConfigName(const char* name) {
    vorn::voStrCopy(m_configName, name ? name : "", sizeof(m_configName));
}

void HardwareSettingsLoader::init(vorn::VoIAllocPool* pool, const char*) { m_pool = pool; }
void HardwareSettingsLoader::load(bool) {}
void HardwareSettingsLoader::generateRatings() {}
vorn::VOerrno HardwareSettingsLoader::save() { return vorn::VO_EOK; }
void HardwareSettingsLoader::dumpHardwareSettingsToDebugLogger() {}

vorn::VOerrno HardwareSettingsLoader::load(vorn::VoIAllocPool&, const char*, const char*,
                                           vorn::hardwareSettings::Document&) {
    return vorn::VO_ENOENT;
}
vorn::VOerrno HardwareSettingsLoader::save(vorn::VoIAllocPool&, const char*, const char*,
                                           vorn::hardwareSettings::Document&) {
    return vorn::VO_EOK;
}

}  // namespace voRacing
