#pragma once
// Runs the render plugins: reads "system/renderpriority.xml" once, which
// orders the plugins' initialise, finalise, update and unload walks and
// names extra plugin functions to run in them, then walks those lists.

#include <cstddef>
#include <vector>

#include "camera_system/VoCamera.h"
#include "render/VoPlugin.h"
#include "update/VoUpdateable.h"

namespace ZNDX {
class PRenderInterface;
}

namespace voRacing {
class Input2;
}

namespace vorn {

class VoDataSetManager;
class VoIAllocPool;
class VoMemoryMapDirectory;
class VoWorkerMap;

namespace Render {

class VoPluginManager;

class VoRenderer : public VoUpdateable {
public:
    using MemberFunction = void (VoPlugin::*)();

    struct VoPluginFunction {
        VoPlugin* plugin = nullptr;          // null in a temporary entry: a placeholder
        MemberFunction function = nullptr;   // null: the list's default action
        const char* name = nullptr;
    };

    static constexpr const char* kPriorityFile = "system/renderpriority.xml";

    // Uses the process-wide plugin manager unless one is given.
    VoRenderer(VoMemoryMapDirectory& memoryMap, VoWorkerMap& workerMap, VoDataSetManager* dataSetManager,
               voRacing::Input2* input, VoPluginManager* pluginManager = nullptr);
    // Shuts every registered plugin down, newest first, whatever its state.
    ~VoRenderer() override;
    VoRenderer(const VoRenderer&) = delete;
    VoRenderer& operator=(const VoRenderer&) = delete;

    VoIAllocPool* getPool(const char* name) const;
    void registerPluginFunction(VoPlugin* plugin, MemberFunction function, const char* name);

    // Reads the priority file through the global storage manager. A missing
    // or malformed file leaves every list empty (logged on "RENDER").
    void initialisePlugins();
    // The same from text in memory (zero-terminated or not).
    void initialisePluginsFromText(const char* text, std::size_t size);
    bool initialisePlugin(VoPlugin* plugin);
    void dataFinalisePlugins();
    void renderFinalisePlugins();
    void unloadPlugins();
    void update(const double& elapsed) override;

    ZNDX::PRenderInterface* getRenderInterface() const { return m_renderInterface; }
    void setRenderInterface(ZNDX::PRenderInterface* renderInterface) { m_renderInterface = renderInterface; }
    voRacing::Input2* getInput() const { return m_input; }
    VoPluginManager& getPluginManager() const { return m_pluginManager; }
    // What plugins look through; the rendering stage keeps it current
    // between frames (the first main scene camera).
    const VoCamera& getMainCamera() const { return m_mainCamera; }
    void setMainCamera(const VoCamera& camera) { m_mainCamera = camera; }

    const std::vector<VoPluginFunction>& getInitialiseList() const { return m_initialiseList; }
    const std::vector<VoPluginFunction>& getFinaliseList() const { return m_finaliseList; }
    const std::vector<VoPluginFunction>& getUpdateList() const { return m_updateList; }
    const std::vector<VoPluginFunction>& getUnloadList() const { return m_unloadList; }

private:
    struct Document;
    void buildList(const void* listElement, std::vector<VoPluginFunction>& list);

    VoMemoryMapDirectory& m_memoryMap;
    VoWorkerMap& m_workerMap;
    VoDataSetManager* m_dataSetManager;
    VoPluginManager& m_pluginManager;
    VoIAllocPool* m_pool = nullptr;
    ZNDX::PRenderInterface* m_renderInterface = nullptr;
    VoCamera m_mainCamera;
    std::vector<VoPluginFunction> m_initialiseList;
    std::vector<VoPluginFunction> m_finaliseList;
    std::vector<VoPluginFunction> m_updateList;
    std::vector<VoPluginFunction> m_unloadList;
    std::vector<VoPluginFunction> m_registeredFunctions;
    voRacing::Input2* m_input;
};

}  // namespace Render
}  // namespace vorn
