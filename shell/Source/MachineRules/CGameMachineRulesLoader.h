#pragma once
// The owner of the machine rules and the broadcaster of their
// alert actions. The rules are not read or downloaded yet: the loader only
// names its files, and its rules never ask the game to quit.

#include "Carbon/Text/CString.h"
#include "Dizi/NBroadcaster.h"

namespace MachineRules {

class CGameMachineRulesLoader {
public:
    // Made on the first call; lives until the process ends.
    static CGameMachineRulesLoader* GetInstance();

    // Local name of the rules file in the preferences "cache" folder.
    static CString GetMachineRulesFileName();

    bool GetShouldQuit() const { return false; }

private:
    CGameMachineRulesLoader() = default;
};

// Sends the actions of machine-rules alerts as 'ssai' with a
// CActionMsgData.
class CMachineRulesMsgBroadcaster {
public:
    static NBroadcaster* GetMsgBroadcaster();
};

inline constexpr NBroadcastMsg kMachineRulesActionMsg = NFourCharCode("ssai");

}  // namespace MachineRules
