#pragma once
// The front end's view of the career. Of it only the server configuration's
// multiplayer override is here: the settings processor that reads it.

#include <cstdlib>
#include <cstring>

#include "core/xml/VoXmlTree.h"
#include "storage/ServerSettings.h"

namespace game::FE::interfaces {

class CareerInterface {
public:
    // Reads the "Enabled" attribute of "multiplayer_override".
    class SettingsProcessor : public ServerSettings::ISettingsProcessor {
    public:
        SettingsProcessor() : m_multiplayerOverride(false) {}
        const char* getNodeName() const override { return "multiplayer_override"; }
        void process(vorn::VoXmlTreeIterator& element) override {
            const char* value = element.getAttribute("Enabled");
            m_multiplayerOverride = value && (std::strtol(value, nullptr, 10) != 0 || std::strcmp(value, "true") == 0);
        }
        bool isMultiplayerOverridden() const { return m_multiplayerOverride; }

    private:
        bool m_multiplayerOverride;
    };

    inline static SettingsProcessor s_settingsProcessor;
};

}  // namespace game::FE::interfaces
