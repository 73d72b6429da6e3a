#include "storage/DBObjectWrapper.h"

namespace game {

bool DBObjectWrapper::initialise(vorn::database::Database&, const char*, int) { return false; }

}  // namespace game
