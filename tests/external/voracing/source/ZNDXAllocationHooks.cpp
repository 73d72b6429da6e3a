// The scene graph's allocation hooks for this test program.
#include "TestSupport/ZNDXAllocationHooks.h"
