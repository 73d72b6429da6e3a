#include "storage/RamDiscDataSetProcessor.h"

namespace game {

RamDiscDataSetProcessor::RamDiscDataSetProcessor(vorn::VoDataSetManager* manager, vorn::VoStorageManager* storage,
                                                 const char* rootPath)
    : vorn::VoIDataSetDataProcessor(manager, kName), m_storage(storage), m_rootPath(rootPath) {}
RamDiscDataSetProcessor::~RamDiscDataSetProcessor() { leave(); }
vorn::VOerrno RamDiscDataSetProcessor::process(vorn::VoIDataSetDataPackage&) { return vorn::VO_EOK; }

}  // namespace game
