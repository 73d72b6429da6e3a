// The plugin registry's bounds and the per-plugin state steps, with the
// data processor's view of the states.

#include "render/VoPluginManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/dataset/VoIDataSetDataPackage.h"
#include "render/VoPlugin.h"

using namespace vorn;
using namespace vorn::Render;

namespace {

class CountingPlugin : public VoPlugin {
public:
    CountingPlugin(const char* name, VoPluginManager& manager) : VoPlugin(name, &manager) {}
    VOerrno process(VoIDataSetDataPackage&) override {
        ++processed;
        return VO_EOK;
    }
    VOerrno isRequired(const VoIDataSetDataPackage&) override { return VO_EINPROGRESS; }
    int processed = 0;
};

class EmptyPackage : public VoIDataSetDataPackage {
public:
    EmptyPackage() : VoIDataSetDataPackage(nullptr, nullptr, nullptr) {}
    const char* getTypeId() const override { return "empty"; }
};

}  // namespace

// The 129th registration would write past the fixed tables: it is refused.
TEST(VoPluginManager, RegistrationStopsAtTheTableSize) {
    auto manager = std::make_unique<VoPluginManager>();
    std::vector<std::string> names;
    for (int i = 0; i < VoPluginManager::kMaxPlugins + 1; ++i) names.push_back("plugin" + std::to_string(i));
    std::vector<std::unique_ptr<CountingPlugin>> plugins;
    for (const std::string& name : names) plugins.push_back(std::make_unique<CountingPlugin>(name.c_str(), *manager));
    EXPECT_EQ(manager->getPluginCount(), VoPluginManager::kMaxPlugins);
    EXPECT_EQ(manager->getPlugin(0), plugins[0].get());
    EXPECT_EQ(manager->getPlugin(127), plugins[127].get());
    EXPECT_EQ(manager->findPlugin("plugin128"), nullptr);
    EXPECT_EQ(manager->findPlugin("plugin77"), plugins[77].get());
    for (int index : {-1, VoPluginManager::kMaxPlugins}) EXPECT_EQ(manager->getPlugin(index), nullptr) << index;
    EXPECT_FALSE(manager->registerPlugin(nullptr, "x"));
}

TEST(VoPluginManager, StepsOnlyFromTheirOwnStateAndProcessingFollowsTheKeepFlag) {
    VoPluginManager manager;
    CountingPlugin plugin("Counting", manager);
    EXPECT_FALSE(manager.dataFinalisePlugin(&plugin));
    EXPECT_TRUE(manager.initialisePlugin(&plugin, nullptr));
    EXPECT_EQ(plugin.getState(), 1u);
    ASSERT_NE(plugin.getDataProcessor(), nullptr) << "the processor lives in the plugin, manager or not";
    EXPECT_FALSE(manager.initialisePlugin(&plugin, nullptr)) << "only from state 0";

    VoPluginDataProcessor& processor = *plugin.getDataProcessor();
    EmptyPackage emptyPackage;
    VoIDataSetDataPackage* package = &emptyPackage;
    EXPECT_EQ(processor.process(*package), VO_EOK);
    EXPECT_EQ(plugin.getState(), 2u);
    EXPECT_EQ(processor.isRequired(*package), VO_EINPROGRESS);
    EXPECT_TRUE(manager.dataFinalisePlugin(&plugin));
    EXPECT_FALSE(manager.dataFinalisePlugin(&plugin));
    EXPECT_TRUE(manager.renderFinalisePlugin(&plugin));
    EXPECT_EQ(plugin.getState(), 4u);

    // A further package keeps a finalised plugin only with the keep flag.
    const struct {
        bool keep;
        std::uint32_t from;
        std::uint32_t after;
    } cases[] = {{true, 3, 3}, {true, 4, 4}, {false, 3, 2}, {false, 4, 2}, {true, 1, 2}};
    for (const auto& row : cases) {
        plugin.setKeepFinalised(row.keep);
        plugin.setState(row.from);
        processor.process(*package);
        EXPECT_EQ(plugin.getState(), row.after) << row.keep << " " << row.from;
    }
    // Outside states 1 to 4 packages do not reach the plugin.
    plugin.setState(0);
    const int before = plugin.processed;
    EXPECT_EQ(processor.process(*package), VO_EOK);
    EXPECT_EQ(processor.isRequired(*package), VO_EOK);
    EXPECT_EQ(plugin.processed, before);

    plugin.setState(3);
    manager.unloadPlugin(&plugin);
    EXPECT_EQ(plugin.getState(), 3u);
    plugin.setState(4);
    manager.unloadPlugin(&plugin);
    EXPECT_EQ(plugin.getState(), 1u);
}
