#pragma once
// Moves the hardware-settings documents between memory and files: the
// configuration from the player's folder when a valid saved one exists and
// from the game's defaults otherwise, the restriction rules, the option
// presets and the rating rules; saves the configuration and the machine
// description back to the player's folder.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {
class VoIAllocPool;
namespace hardwareSettings {
class Document;
}
}  // namespace vorn

namespace voRacing {

class HardwareSettingsLoader {
public:
    // Mount point of the player's hardware-settings folder.
    static constexpr const char* kSaveMount = "/hwsave/";
    // Folder of the game's data in the storage manager's file system.
    static constexpr const char* kSystemFolder = "system/";
    static constexpr const char* kInfoFileName = "hardware_settings_info.xml";
    static constexpr const char* kRestrictionsFileName = "hardware_settings_restrictions.xml";
    static constexpr const char* kOptionsFileName = "oskel_hardware_settings_options.xml";
    static constexpr const char* kRatingsFileName = "hardware_settings_ratings.xml";
    // The only configuration version a saved file is used with.
    static constexpr int kConfigVersion = 21;

    // File name of the configuration (benchmark mode names its own);
    // plain arrays so that they hold their text before any constructor runs.
    static char m_configName[64];
    static const char m_defaultConfigName[];
    // Copies at most 63 characters.
    static void setConfigName(const char* name);

    HardwareSettingsLoader() = default;
    virtual ~HardwareSettingsLoader() = default;
    HardwareSettingsLoader(const HardwareSettingsLoader&) = delete;
    HardwareSettingsLoader& operator=(const HardwareSettingsLoader&) = delete;

    // The process-wide loader, created on first use.
    static HardwareSettingsLoader& it();

    // Stores the pool; with a folder, makes "<folder>/hardwaresettings/".
    void init(vorn::VoIAllocPool* pool, const char* folder);
    // Reads configuration, restriction rules and option presets.
    void load(bool loadUserSettings);
    // Applies the rating rules to the machine description.
    void generateRatings();
    // Writes the configuration and the machine description; VO_EOK at once
    // while saving is disabled.
    vorn::VOerrno save();
    void dumpHardwareSettingsToDebugLogger();

    // One file into a document, which keeps its contents when the read fails.
    static vorn::VOerrno load(vorn::VoIAllocPool& pool, const char* folder, const char* file,
                              vorn::hardwareSettings::Document& document);
    // One document into a file; a text that does not fit the document's save
    // buffer is VO_ENOBUFS and the file is left as it was.
    static vorn::VOerrno save(vorn::VoIAllocPool& pool, const char* folder, const char* file,
                              vorn::hardwareSettings::Document& document);

    // The configuration came from the game's defaults.
    bool isUsingDefaultConfig() const { return m_usingDefaultConfig; }
    bool isSaveEnabled() const { return m_saveEnabled; }
    void setSaveEnabled(bool enabled) { m_saveEnabled = enabled; }
    const char* getFolderPath() const { return m_folderPath.c_str(); }

private:
    vorn::VoStringStatic<260> m_folderPath;
    vorn::VoIAllocPool* m_pool = nullptr;
    bool m_usingDefaultConfig = true;
    bool m_saveEnabled = true;
};

}  // namespace voRacing
