#include "core/storage/VoFileCacheManager.h"

namespace vorn {

CHStaticVariable<VoFileCacheManager> g_fileCacheManager;

VoFileCacheManager* VoFileCacheManager::getSingleton() { return g_fileCacheManager.Get(); }

}  // namespace vorn
