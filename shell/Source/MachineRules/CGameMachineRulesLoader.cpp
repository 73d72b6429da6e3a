#include "MachineRules/CGameMachineRulesLoader.h"

namespace MachineRules {

CGameMachineRulesLoader* CGameMachineRulesLoader::GetInstance() {
    static CGameMachineRulesLoader loader;
    return &loader;
}

CString CGameMachineRulesLoader::GetMachineRulesFileName() {
    return CString::CreateFromStringLiteral("machine_rules.xml");
}

NBroadcaster* CMachineRulesMsgBroadcaster::GetMsgBroadcaster() {
    static NBroadcaster broadcaster;
    return &broadcaster;
}

}  // namespace MachineRules
