#include "FrontixDurations.h"

namespace FRONTIX {

DurationManager* UIZNDXSingleton::s_durationManager = nullptr;
RateAnimManager* UIZNDXSingleton::s_rateAnimManager = nullptr;

TimeStepControl* TimeStepControl::getSingleton() {
    static TimeStepControl instance;
    return &instance;
}

}  // namespace FRONTIX
