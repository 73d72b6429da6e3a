#include "ApplicationBootPreloadProcessor.h"

#include "core/dataset/VoDataSetManager.h"
#include "core/dataset/VoIDataSetDataPackage.h"

namespace TZK4 {

Application::BootPreloadProcessor::BootPreloadProcessor()
    : vorn::VoIDataSetDataProcessor(vorn::VoGlobalDataSetManager::it(), c_processorName) {}

Application::BootPreloadProcessor::~BootPreloadProcessor() { leave(); }

vorn::VOerrno Application::BootPreloadProcessor::process(vorn::VoIDataSetDataPackage& package) {
    if (package.isTypeId(vorn::VoDataSetDataPackageError::s_typeId)) {
        const vorn::VOerrno code = static_cast<vorn::VoDataSetDataPackageError&>(package).getError();
        // A package nobody asked for is not a failure of the boot data.
        if (code == vorn::VO_ECANCELED) return vorn::VO_EOK;
        return vorn::voErrnoSilent(code);
    }
    if (package.isTypeId(vorn::VoDataSetDataPackageBinary::s_typeId))
        static_cast<vorn::VoDataSetDataPackageBinary&>(package).releaseBuffer();
    return vorn::VO_EOK;
}

vorn::VOerrno Application::BootPreloadProcessor::isRequired(const vorn::VoIDataSetDataPackage&) {
    return vorn::VO_ECANCELED;
}

}  // namespace TZK4
