#pragma once
// The save system's objects that the game reaches without the game
// resource, and the save folder.

#include "core/kernel/VoErrno.h"
#include "core/kernel/VoString.h"

namespace vorn {
class VoSaveSystem2;
}
namespace voRacing {
class CrossTitleSearch;
namespace savegame {
class CollectionManager;
}
}  // namespace voRacing

namespace game {

class SaveSystemUserInterface;

class SaveSystemGlobals {
public:
    static constexpr const char* c_profileCollectionName = "profile";
    static constexpr const char* c_ghostCollectionName = "ghost";

    // The storage folder of the online-services user; without that user
    // (none is signed in on this build) VO_EIO and the path stays empty.
    static vorn::VOerrno createSaveDirectory() { return vorn::voErrnoSilent(vorn::VO_EIO); }
    // Made on first use; empty while it cannot be made.
    static const char16_t* getSaveFolderPath() {
        if (s_saveFolderPath.isEmpty()) createSaveDirectory();
        return s_saveFolderPath.c_str();
    }

    inline static SaveSystemUserInterface* s_userInterface = nullptr;
    inline static vorn::VoSaveSystem2* s_saveSystem = nullptr;
    inline static voRacing::savegame::CollectionManager* s_collectionManager = nullptr;
    inline static voRacing::CrossTitleSearch* s_crossTitleSearch = nullptr;
    inline static vorn::VoStringStaticWide<260> s_saveFolderPath;
};

}  // namespace game
