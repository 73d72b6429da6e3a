#include "core/kernel/VoLogForMe.h"

namespace vorn {

const char* g_logForMeUsername = "";

}  // namespace vorn
