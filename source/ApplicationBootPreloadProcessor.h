#pragma once
// The data processor "BootPreload": the files of the boot data set are read
// and released at once, which warms the storage caches.

#include "Application.h"
#include "core/dataset/VoIDataSetDataProcessor.h"

namespace TZK4 {

class Application::BootPreloadProcessor : public vorn::VoIDataSetDataProcessor {
public:
    static constexpr const char* c_processorName = "BootPreload";

    // Registers with the global data-set manager.
    BootPreloadProcessor();
    ~BootPreloadProcessor() override;

    // Error packages: VO_ECANCELED is 0, other codes are returned. Binary
    // packages: the data goes back to its pool. Anything else: 0.
    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;
    // Nothing is wanted from any package: VO_ECANCELED.
    vorn::VOerrno isRequired(const vorn::VoIDataSetDataPackage& package) override;
};

}  // namespace TZK4
