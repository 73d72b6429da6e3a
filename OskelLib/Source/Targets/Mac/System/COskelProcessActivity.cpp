// System activities. Linux has no per-process activity assertions (nothing
// ends an idle process on its own, and sleep inhibition belongs to the
// session manager), so an activity is recorded with the system options it
// would ask for, and that record is its handle.

#include <map>
#include <mutex>

#include "System/COskelProcess.h"
#include "System/COskelProcessActivity.h"

namespace {

struct Activities {
    std::mutex lock;
    std::map<unsigned long, COskelActivityRecord> live;
    unsigned long next = 1;
};

Activities& GetActivities() {
    static Activities* activities = new Activities;  // outlives exit-time users
    return *activities;
}

}  // namespace

unsigned long COskelProcess::StartActivity(unsigned options, const NString& reason) {
    auto& activities = GetActivities();
    std::lock_guard<std::mutex> hold(activities.lock);
    const unsigned long handle = activities.next++;
    activities.live.emplace(handle, COskelActivityRecord{MapActivityOptions(options), reason});
    return handle;
}

void COskelProcess::FinishActivity(unsigned long handle) {
    auto& activities = GetActivities();
    std::lock_guard<std::mutex> hold(activities.lock);
    activities.live.erase(handle);
}

bool COskelGetActivity(unsigned long handle, COskelActivityRecord& record) {
    auto& activities = GetActivities();
    std::lock_guard<std::mutex> hold(activities.lock);
    auto found = activities.live.find(handle);
    if (found == activities.live.end()) return false;
    record = found->second;
    return true;
}

std::size_t COskelCountActivities() {
    auto& activities = GetActivities();
    std::lock_guard<std::mutex> hold(activities.lock);
    return activities.live.size();
}
