#include "ZNDX/Core/PError.h"

namespace ZNDX {

PError::UserCallback PError::s_userCallback = nullptr;

}  // namespace ZNDX
