#pragma once
// Makes the objects that the factories of a loaded content library package
// describe (content packs). No content library is loaded yet: it makes none.

namespace vorn {

class VoContentManager;
class VoDataSetManager;
class VoIAllocPool;

class VoDlcDllManager {
public:
    VoDlcDllManager(VoIAllocPool& pool, VoContentManager* contentManager, VoDataSetManager* dataSetManager)
        : m_pool(pool), m_contentManager(contentManager), m_dataSetManager(dataSetManager) {}
    VoDlcDllManager(const VoDlcDllManager&) = delete;
    VoDlcDllManager& operator=(const VoDlcDllManager&) = delete;

    // The data-set processor name its packages carry.
    static constexpr const char* kProcessorName = "DllManager";
    unsigned int getLoadedLibraryCount() const { return 0; }

private:
    [[maybe_unused]] VoIAllocPool& m_pool;
    [[maybe_unused]] VoContentManager* m_contentManager;
    [[maybe_unused]] VoDataSetManager* m_dataSetManager;
};

}  // namespace vorn
