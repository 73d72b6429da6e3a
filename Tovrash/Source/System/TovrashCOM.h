#pragma once
// The process-wide registry behind CoCreateInstance.

#include <map>

#include "Tovrash/ObjBase.h"

namespace Tovrash {

using CoCreateMap = std::map<_GUID, CoCreateFunction, LtGUID>;

// Made by the first CoRegister (which may run from a static initialiser, so
// this is a plain pointer, zero before any constructor runs) and kept for the
// rest of the process.
extern CoCreateMap* gCreateMap;

}  // namespace Tovrash
