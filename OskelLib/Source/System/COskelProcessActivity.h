#pragma once
// What a live system activity asked for (see COskelProcess::StartActivity).

#include <cstddef>

#include "Dizi/NString.h"

struct COskelActivityRecord {
    unsigned long long systemOptions = 0;
    NString reason;
};

// False when the handle names no live activity.
bool COskelGetActivity(unsigned long handle, COskelActivityRecord& record);
std::size_t COskelCountActivities();
