// The renderer's plugin lists from priority files that Python writes (and
// xmllint checks), walked over counting plugins.

#include "render/VoRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Tools.h"
#include "core/memory/VoMemoryMapDirectory.h"
#include "core/memory/VoMemorySystem.h"
#include "core/parallel/VoWorkerMap.h"
#include "core/xml/VoXmlTreeFactory.h"
#include "render/VoPluginManager.h"

using namespace vorn;
using namespace vorn::Render;
using testsupport::RunCommand;

namespace {

std::vector<std::string>* g_calls = nullptr;

// Records every call as "<name>.<operation>"; each operation's answer can be set.
class RecordingPlugin : public VoPlugin {
public:
    RecordingPlugin(const char* name, VoPluginManager& manager) : VoPlugin(name, &manager) {}

    bool initialise() override {
        record("initialise");
        if (m_renderer) m_renderer->registerPluginFunction(this, static_cast<VoRenderer::MemberFunction>(
                                                                     &RecordingPlugin::extra), "extra");
        return initialiseAnswer;
    }
    bool finalise() override { return record("finalise"), finaliseAnswer; }
    bool renderFinalise() override { return record("renderFinalise"), true; }
    void update(float) override { record("update"); }
    void unload() override { record("unload"); }
    void shutdown() override { record("shutdown"); }
    void extra() { record("extra"); }

    VoRenderer* m_renderer = nullptr;
    bool initialiseAnswer = true;
    bool finaliseAnswer = true;

private:
    void record(const char* operation) {
        if (g_calls) g_calls->push_back(std::string(getName()) + "." + operation);
    }
};

class NoPools : public VoMemoryMapDirectory {
public:
    explicit NoPools(VoIAllocPool& objects) : VoMemoryMapDirectory(objects, nullptr, nullptr, nullptr, false, "t") {}
    VoIAllocPool* getPoolByName(const char*) override { return nullptr; }
};

const std::string kLongName(40, 'P');

struct RendererTest : ::testing::Test {
    static std::string folder;

    static void SetUpTestSuite() {
        char pattern[] = "/tmp/rt_priority_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        bool ok = false;
        RunCommand("python3 " TZ_SOURCE_DIR "/tests/external/voracing/source/render/write_priority.py files " +
                       folder,
                   &ok);
        ASSERT_TRUE(ok);
    }
    static void TearDownTestSuite() { RunCommand("rm -rf " + folder); }

    void SetUp() override {
        VoXmlTreeFactory::clearCreators();
        VoXmlTreeFactory::registerCreator(&VoXmlTreeFactoryCreators::createVoXmlTree);
        g_calls = &calls;
    }
    void TearDown() override {
        renderer.reset();
        g_calls = nullptr;
    }

    // Three plugins in registration order Alpha, Beta, Gamma, then the renderer.
    void build(bool withLong = false) {
        for (const char* name : {"Alpha", "Beta", "Gamma"})
            plugins[name] = std::make_unique<RecordingPlugin>(name, *manager);
        if (withLong) plugins[kLongName] = std::make_unique<RecordingPlugin>(kLongName.c_str(), *manager);
        renderer = std::make_unique<VoRenderer>(directory, *workerMap, nullptr, nullptr, manager.get());
        for (auto& entry : plugins) entry.second->m_renderer = renderer.get();
    }

    static std::string text(const std::string& file) {
        std::ifstream in(folder + "/" + file);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void load(const std::string& file) {
        const std::string document = text(file);
        ASSERT_FALSE(document.empty()) << file;
        renderer->initialisePluginsFromText(document.data(), document.size());
    }
    static std::vector<std::string> names(const std::vector<VoRenderer::VoPluginFunction>& list) {
        std::vector<std::string> out;
        for (const auto& entry : list)
            out.push_back(std::string(entry.plugin->getName()) + (entry.name ? std::string(":") + entry.name : ""));
        return out;
    }
    RecordingPlugin& plugin(const std::string& name) { return *plugins.at(name); }

    std::vector<std::string> calls;
    VoMemorySystem objects{VoAllocInitialiser(0, "renderer_test", nullptr)};
    NoPools directory{objects};
    VoWorkerMap* workerMap = VoWorkerMap::createFromDocument("<workers/>", 10, objects, objects, nullptr);
    std::unique_ptr<VoPluginManager> manager = std::make_unique<VoPluginManager>();
    std::map<std::string, std::unique_ptr<RecordingPlugin>> plugins;
    std::unique_ptr<VoRenderer> renderer;

    ~RendererTest() override { VoWorkerMap::destroy(workerMap); }
};

std::string RendererTest::folder;

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(RendererTest, PythonWrittenFilesAreWellFormedAndTheCutOneIsNot) {
    for (const char* file : {"default_only.xml", "around_default.xml", "update_twice.xml", "long_name.xml",
                             "no_name.xml", "unknown_is_placeholder.xml", "two_defaults.xml", "first_list_only.xml",
                             "wrong_root.xml"}) {
        bool ok = false;
        RunCommand("xmllint --noout " + folder + "/" + file + " 2>&1", &ok);
        EXPECT_TRUE(ok) << file;
    }
    bool ok = true;
    RunCommand("xmllint --noout " + folder + "/malformed.xml 2>&1", &ok);
    EXPECT_FALSE(ok);
    ok = false;
    RunCommand("xmllint --noout " TZ_DATA_DIR "/system/renderpriority.xml 2>&1", &ok);
    EXPECT_TRUE(ok);
}

TEST_F(RendererTest, ListsFromPlaceholdersAndNamedEntries) {
    const struct {
        const char* file;
        Strings initialise;
        Strings update;
    } cases[] = {
        {"default_only.xml", {"Alpha", "Beta", "Gamma"}, {"Alpha", "Beta", "Gamma"}},
        {"around_default.xml", {"Alpha", "Gamma", "Beta"}, {"Beta", "Gamma", "Alpha"}},
        // A name nobody registered stands for every plugin the list does not name.
        {"unknown_is_placeholder.xml", {"Alpha", "Beta", "Gamma"}, {"Gamma"}},
        {"two_defaults.xml", {"Alpha", "Beta", "Gamma", "Alpha", "Beta", "Gamma"}, {}},
        // Only the first list element of a name is read.
        {"first_list_only.xml", {"Alpha"}, {}},
        // A plugin without a name is skipped, not taken for a placeholder.
        {"no_name.xml", {"Alpha", "Beta"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.file);
        calls.clear();
        plugins.clear();
        manager = std::make_unique<VoPluginManager>();
        build();
        load(row.file);
        EXPECT_EQ(names(renderer->getInitialiseList()), row.initialise);
        EXPECT_EQ(names(renderer->getUpdateList()), row.update);
        renderer.reset();
    }
}

TEST_F(RendererTest, BadFilesLeaveEveryListEmptyAndInitialiseNothing) {
    build();
    for (const char* file : {"wrong_root.xml", "malformed.xml"}) {
        SCOPED_TRACE(file);
        load(file);
        EXPECT_TRUE(renderer->getInitialiseList().empty());
        EXPECT_TRUE(renderer->getFinaliseList().empty());
        EXPECT_TRUE(renderer->getUpdateList().empty());
        EXPECT_TRUE(renderer->getUnloadList().empty());
    }
    renderer->initialisePluginsFromText("", 0);
    EXPECT_TRUE(calls.empty());
    for (auto& entry : plugins) EXPECT_EQ(entry.second->getState(), 0u);
}

TEST_F(RendererTest, TheShippedFileHasFourEmptyLists) {
    build();
    std::ifstream in(TZ_DATA_DIR "/system/renderpriority.xml");
    std::stringstream document;
    document << in.rdbuf();
    renderer->initialisePluginsFromText(document.str().data(), document.str().size());
    EXPECT_TRUE(renderer->getInitialiseList().empty());
    EXPECT_TRUE(calls.empty());
}

// An update list naming a plugin once with a registered function and once
// without calls the function and then the update, each once per frame, in
// document order; a function nobody registered falls back to the default.
TEST_F(RendererTest, RegisteredFunctionsRunInDocumentOrder) {
    build();
    load("update_twice.xml");
    EXPECT_EQ(names(renderer->getUpdateList()), (Strings{"Alpha:extra", "Alpha", "Beta"}));
    calls.clear();
    renderer->update(0.016);
    EXPECT_EQ(calls, (Strings{"Alpha.extra"})) << "not render-finalised: only the named function runs";

    for (auto& entry : plugins) entry.second->setState(VoPlugin::stateDataProcessed);
    renderer->dataFinalisePlugins();
    renderer->renderFinalisePlugins();
    calls.clear();
    renderer->update(0.016);
    EXPECT_EQ(calls, (Strings{"Alpha.extra", "Alpha.update", "Beta.update"}));
}

TEST_F(RendererTest, WalksMoveStatesOnlyWhenTheOperationSucceeds) {
    build();
    plugin("Beta").initialiseAnswer = false;
    plugin("Gamma").finaliseAnswer = false;
    load("default_only.xml");
    EXPECT_EQ(plugin("Alpha").getState(), 1u);
    EXPECT_EQ(plugin("Beta").getState(), 0u) << "a refused initialise keeps state 0";
    EXPECT_EQ(plugin("Alpha").getWorkerMap(), workerMap);

    plugin("Alpha").setState(VoPlugin::stateDataProcessed);
    plugin("Gamma").setState(VoPlugin::stateDataProcessed);
    renderer->dataFinalisePlugins();
    EXPECT_EQ(plugin("Alpha").getState(), 3u);
    EXPECT_EQ(plugin("Gamma").getState(), 2u);
    renderer->renderFinalisePlugins();
    EXPECT_EQ(plugin("Alpha").getState(), 4u);
    EXPECT_EQ(plugin("Gamma").getState(), 2u);

    // Always-update plugins update before they are finalised.
    plugin("Gamma").setAlwaysUpdate(true);
    calls.clear();
    renderer->update(0.5);
    EXPECT_EQ(calls, (Strings{"Alpha.update", "Gamma.update"}));

    plugin("Beta").setState(VoPlugin::stateDataFinalised);
    calls.clear();
    renderer->unloadPlugins();
    EXPECT_EQ(calls, (Strings{"Alpha.unload"})) << "state 3 is not unloaded";
    EXPECT_EQ(plugin("Alpha").getState(), 1u);
    EXPECT_EQ(plugin("Beta").getState(), 3u);

    // Shutdown reaches every plugin, newest first, initialised or not.
    calls.clear();
    renderer.reset();
    EXPECT_EQ(calls, (Strings{"Gamma.shutdown", "Beta.shutdown", "Alpha.shutdown"}));
}

TEST_F(RendererTest, LongNamesAreStoredCutAndFoundByTheWholeName) {
    build(true);
    EXPECT_EQ(std::strlen(manager->getPluginName(3)), 31u);
    load("long_name.xml");
    EXPECT_EQ(names(renderer->getInitialiseList()), (Strings{kLongName}));
    EXPECT_EQ(manager->findPlugin(kLongName.substr(0, 31).c_str()), nullptr);
}

TEST_F(RendererTest, NameHashMatchesThePythonModel) {
    const char* const names[] = {"Alpha", "WindowPlugin", "\xC3\xA9t\xC3\xA9", "a", "zz"};
    bool ok = false;
    std::string command = "python3 " TZ_SOURCE_DIR "/tests/external/voracing/source/render/write_priority.py hash";
    for (const char* name : names) command += std::string(" '") + name + "'";
    std::istringstream answer(RunCommand(command, &ok));
    ASSERT_TRUE(ok);
    for (const char* name : names) {
        std::uint32_t expected = 0;
        answer >> expected;
        EXPECT_EQ(VoPluginManager::hashName(name), expected) << name;
    }
}
