#pragma once
// Data-set processor "RamDisc": a "Format" call empties the RAM disc.

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoString.h"

namespace vorn {
class VoDataSetManager;
class VoStorageManager;
}  // namespace vorn

namespace game {

class RamDiscDataSetProcessor : public vorn::VoIDataSetDataProcessor {
public:
    static constexpr const char* kName = "RamDisc";

    // Registers under "RamDisc" with `manager`; removals go to `storage`.
    RamDiscDataSetProcessor(vorn::VoDataSetManager* manager, vorn::VoStorageManager* storage, const char* rootPath);
    ~RamDiscDataSetProcessor() override;

    // Always 0; only a call package named "Format" (any case) does anything.
    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;

    const char* getRootPath() const { return m_rootPath.c_str(); }

private:
    vorn::VoStorageManager* m_storage;
    vorn::VoStringStatic<260u> m_rootPath;
};

}  // namespace game
