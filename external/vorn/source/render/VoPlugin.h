#pragma once
// Base of the render plugins: process-wide objects that each own one
// rendering concern. A plugin registers itself by name with the plugin
// manager when constructed and receives the data-set packages named after
// it through a data processor it keeps inside itself.

#include <cstdint>
#include <new>

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoErrno.h"

namespace vorn {

class VoDataSetManager;
class VoIDataSetDataPackage;
class VoWorkerMap;

namespace Render {

class VoPlugin;
class VoPluginManager;
class VoRenderer;

class VoPluginDataProcessor : public VoIDataSetDataProcessor {
public:
    VoPluginDataProcessor(VoDataSetManager* manager, VoPlugin& plugin);
    ~VoPluginDataProcessor() override;

    // Only in states 1 to 4: the plugin's process, then state 2 (3 and 4
    // stay when the plugin keeps its finalised state). Else 0.
    VOerrno process(VoIDataSetDataPackage& package) override;
    VOerrno isRequired(const VoIDataSetDataPackage& package) override;

private:
    VoPlugin& m_plugin;
};

class VoPlugin {
public:
    using PluginDataProcessor = VoPluginDataProcessor;

    enum State : std::uint32_t {
        stateConstructed = 0,
        stateInitialised = 1,
        stateDataProcessed = 2,
        stateDataFinalised = 3,
        stateRenderFinalised = 4,
    };

    // `name` is not copied and must outlive the plugin. Registers with the
    // process-wide plugin manager, or with `manager` when one is given.
    explicit VoPlugin(const char* name, VoPluginManager* manager = nullptr);
    VoPlugin(const VoPlugin&) = delete;
    VoPlugin& operator=(const VoPlugin&) = delete;
    virtual ~VoPlugin();

    virtual bool isLoadingEnabled() { return true; }
    virtual bool initialise() { return true; }
    virtual VOerrno process(VoIDataSetDataPackage&) { return VO_EOK; }
    virtual VOerrno isRequired(const VoIDataSetDataPackage&) { return VO_EOK; }
    virtual bool finalise() { return true; }
    virtual bool renderFinalise() { return true; }
    virtual void update(float /*elapsed*/) {}
    virtual void unload() {}
    virtual void shutdown() {}

    const char* getName() const { return m_name; }
    std::uint32_t getState() const { return m_state; }
    void setState(std::uint32_t state) { m_state = state; }
    VoRenderer* getRenderer() const { return m_renderer; }
    void setRenderer(VoRenderer* renderer) { m_renderer = renderer; }
    VoWorkerMap* getWorkerMap() const { return m_workerMap; }
    void setWorkerMap(VoWorkerMap* workerMap) { m_workerMap = workerMap; }
    bool getKeepFinalised() const { return m_keepFinalised; }
    void setKeepFinalised(bool keep) { m_keepFinalised = keep; }
    bool getAlwaysUpdate() const { return m_alwaysUpdate; }
    void setAlwaysUpdate(bool always) { m_alwaysUpdate = always; }
    VoPluginDataProcessor* getDataProcessor() const { return m_dataProcessor; }

private:
    friend class VoPluginManager;
    // Built in place in the plugin's own storage, once.
    void createDataProcessor(VoDataSetManager* manager);

    alignas(VoPluginDataProcessor) unsigned char m_processorStorage[sizeof(VoPluginDataProcessor)];
    VoPluginDataProcessor* m_dataProcessor = nullptr;
    VoRenderer* m_renderer = nullptr;
    VoWorkerMap* m_workerMap = nullptr;
    std::uint32_t m_state = stateConstructed;
    const char* m_name;
    bool m_keepFinalised = false;
    bool m_alwaysUpdate = false;
};

}  // namespace Render
}  // namespace vorn
