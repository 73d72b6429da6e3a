#pragma once
// The hardware configuration the game runs with (one per process, lazily
// created): quality of every subsystem, display mode and multisampling.

#include "hardware_settings/VoHardwareSettingsDocument.h"

namespace vorn {
namespace hardwareSettings {

class Config : public Document {
public:
    Config() : Document("hardware_settings_config", 4096) {}

    // The root's "version"; -1 without root or attribute.
    int getVersion() const;
    // Writes the size on the first resolution and the rate on its first
    // "refreshRate"; nothing when there is no such element.
    void setDisplayMode(unsigned width, unsigned height, unsigned rate);
    // Picks a display mode from the machine's rating and defaults.
    void selectDefaultResolution(const Info& info);
};

}  // namespace hardwareSettings
}  // namespace vorn
