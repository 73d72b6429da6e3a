#include "core/dataset/VoIDataSetDataProcessor.h"

#include "Tovrash/WinBase.h"
#include "core/dataset/VoDataSetManager.h"

namespace vorn {

VoIDataSetDataProcessor::VoIDataSetDataProcessor(VoDataSetManager* manager, const char* name) {
    if (manager) manager->registerProcessor(*this, name);
}

VoIDataSetDataProcessor::~VoIDataSetDataProcessor() { leave(); }

void VoIDataSetDataProcessor::leave() {
    if (VoDataSetManager* manager = getManager()) manager->unregisterProcessor(*this);
    // Nobody can take a new call now; let those under way return.
    while (m_calls.load(std::memory_order_acquire) != 0) Tovrash::Sleep(1);
}

VOerrno VoIDataSetDataProcessor::isRequired(const VoIDataSetDataPackage&) { return VO_EOK; }

}  // namespace vorn
