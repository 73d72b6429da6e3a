#pragma once
// The display options now live with the display manager.
#include "User Interface/COskelDisplayManager.h"
