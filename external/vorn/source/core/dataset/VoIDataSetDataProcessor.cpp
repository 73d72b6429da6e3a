#include "core/dataset/VoIDataSetDataProcessor.h"

#include "core/dataset/VoDataSetManager.h"

namespace vorn {

VoIDataSetDataProcessor::VoIDataSetDataProcessor(VoDataSetManager* manager, const char* name) {
    if (manager) manager->registerProcessor(*this, name);
}

VoIDataSetDataProcessor::~VoIDataSetDataProcessor() {
    if (m_manager) m_manager->unregisterProcessor(*this);
}

VOerrno VoIDataSetDataProcessor::isRequired(const VoIDataSetDataPackage&) { return VO_EOK; }

}  // namespace vorn
