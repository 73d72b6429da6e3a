// The scene graph's allocation hooks for this test program.
#define TZ_DEFINE_ZNDX_ALLOCATION_HOOKS
#include "TestSupport/ZNDXAllocationHooks.h"
