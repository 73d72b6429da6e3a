#pragma once
// The owner of the machine-specification rules and the broadcaster of their
// alert actions. The rules are not read or downloaded yet: the loader only
// names its files, and its rules never ask the game to quit.

#include "Carbon/Text/CString.h"
#include "Dizi/NBroadcaster.h"

namespace Specification {

class CGameSpecificationLoader {
public:
    // Made on the first call; lives until the process ends.
    static CGameSpecificationLoader* GetInstance();

    // Local name of the rules file in the preferences "cache" folder.
    static CString GetSpecificationFileName();

    bool GetShouldQuit() const { return false; }

private:
    CGameSpecificationLoader() = default;
};

// Sends the actions of specification alerts as 'ssai' with a
// CActionMsgData.
class CSpecificationMsgBroadcaster {
public:
    static NBroadcaster* GetMsgBroadcaster();
};

inline constexpr NBroadcastMsg kSpecificationActionMsg = NFourCharCode("ssai");

}  // namespace Specification
