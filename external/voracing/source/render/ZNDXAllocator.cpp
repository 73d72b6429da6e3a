#include "render/ZNDXAllocator.h"

namespace voRacing {

bool ZNDXAllocator::m_initialised = false;

}  // namespace voRacing
