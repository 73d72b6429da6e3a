// The career interface's reading of the server configuration's multiplayer
// override, through the server settings as the downloaded file reaches it.

#include <gtest/gtest.h>

#include <string>

#include "core/memory/VoMemorySystem.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "fe/interfaces/career/game_fe_interfaces_career_interface.h"
#include "storage/ServerSettings.h"

namespace {

using game::FE::interfaces::CareerInterface;

TEST(CareerInterfaceSettings, TheMultiplayerOverrideFollowsItsEnabledAttribute) {
    vorn::VoXmlTreeFactory::clearCreators();
    vorn::VoXmlTreeFactory::registerCreator(&vorn::VoXmlTreeFactoryCreators::createVoXmlTree);
    const struct {
        const char* document;
        bool overridden;
    } cases[] = {
        {"<config><multiplayer_override Enabled='1'/></config>", true},
        {"<config><multiplayer_override Enabled='true'/></config>", true},
        {"<config><multiplayer_override Enabled='0'/><multiplayer_override Enabled='1'/></config>", false},
        {"<config><multiplayer_override/></config>", false},
        {"<config><other Enabled='1'/><multiplayer_override Enabled='no'/></config>", false},
    };
    game::ServerSettings settings(*vorn::VoMemorySystem::getSingleton());
    settings.registerProcessor(&CareerInterface::s_settingsProcessor);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::string text = c.document;
        vorn::VoXmlTreeFactory factory;
        ASSERT_EQ(vorn::VO_EOK, factory.open(*vorn::VoMemorySystem::getSingleton(), text.data(), text.size()));
        vorn::VoXmlTreeIterator root = factory.getIterator();
        settings.process(root);
        EXPECT_EQ(c.overridden, CareerInterface::s_settingsProcessor.isMultiplayerOverridden());
    }
    vorn::VoXmlTreeFactory::clearCreators();
}

}  // namespace
