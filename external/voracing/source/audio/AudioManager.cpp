#include "audio/AudioManager.h"

#include "VoMaterialManager.h"

namespace voRacing {

int AudioManager::registerCollisionMaterialDataEntries(VoMaterialManager& materials) {
    // One byte of collision sound class per surface.
    return materials.addMaterialDataEntry(4);
}

}  // namespace voRacing
