#include "Tovrash/StaticVariable.h"

#include <algorithm>
#include <list>

struct IStaticVariable::DelayedList {
    std::list<IStaticVariable*> holders;
};

// Constant-initialised, so both hold before any static initialiser runs.
constinit bool IStaticVariable::sDelayingInit = true;
constinit IStaticVariable::DelayedList* IStaticVariable::sDelayedVariables = nullptr;

IStaticVariable::~IStaticVariable() {
    if (!sDelayedVariables) return;
    // Holders die in reverse order of construction: look from the back.
    auto& holders = sDelayedVariables->holders;
    auto found = std::find(holders.rbegin(), holders.rend(), this);
    if (found != holders.rend()) holders.erase(std::next(found).base());
}

void IStaticVariable::Push(IStaticVariable* variable) {
    if (!variable) return;
    if (!sDelayedVariables) sDelayedVariables = new DelayedList;
    sDelayedVariables->holders.push_back(variable);
}

void IStaticVariable::DelayInitializeAll(bool endDelaying) {
    if (!sDelayingInit || !sDelayedVariables) return;
    for (IStaticVariable* holder : sDelayedVariables->holders) holder->Initialize();
    sDelayingInit = !endDelaying;
}

void IStaticVariable::DestroyAll() {
    if (!sDelayedVariables) return;
    // Detach first: a Destroy that ends a holder must not edit the list we walk.
    DelayedList* list = sDelayedVariables;
    sDelayedVariables = nullptr;
    for (IStaticVariable* holder : list->holders) holder->Destroy();
    delete list;
}

std::size_t IStaticVariable::GetDelayedCount() {
    return sDelayedVariables ? sDelayedVariables->holders.size() : 0;
}
