#include "StaticVariables/PortStaticVariables.h"

#include "System/COskelProcess.h"
#include "Tovrash/StaticVariable.h"

namespace PortStaticVariables {

void Start() {
    IStaticVariable::DelayInitializeAll(true);
    static const bool sTerminatorAdded = [] {
        COskelProcess::Get().AddTerminator(&Finish);
        return true;
    }();
    (void)sTerminatorAdded;
}

void Finish() {
    if (COskelProcess::Get().IsFastTerminate()) return;
    IStaticVariable::DestroyAll();
}

}  // namespace PortStaticVariables
