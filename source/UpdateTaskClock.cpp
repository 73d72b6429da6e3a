// The update task's seed from the wall clock, apart from the files that see
// the vector maths (the Windows declarations define a macro it uses).

#include "TovrashWindows.h"
#include "UpdateTask.h"

namespace TZK4 {

unsigned int UpdateTask::randomSeedFor(int hours, int minutes, int seconds) {
    return static_cast<unsigned int>(seconds * 10000 + minutes * 1000 + hours * 100);
}

unsigned int UpdateTask::randomSeedNow() {
    Tovrash::SYSTEMTIME now{};
    Tovrash::GetLocalTime(&now);
    return randomSeedFor(now.wHour, now.wMinute, now.wSecond);
}

}  // namespace TZK4
