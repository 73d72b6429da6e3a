#pragma once
// The shell's manager of the porting maker's online services: signs the
// player in and keeps the services' updater thread. The online-services
// client does not exist yet, so no manager is ever made: GetInstance answers
// null and a manager would never be busy.

#include "Dizi/NBroadcaster.h"

class COskelNetManager : public NBroadcaster, public NListener {
public:
    static COskelNetManager* GetInstance() { return nullptr; }

    bool IsBusy() const { return false; }
    void StartUpdaterThread() {}
    void StopUpdaterThread() {}

    void DoMessage(NBroadcastMsg, const void*) override {}
};
