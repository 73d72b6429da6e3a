#include "Targets/Mac/Threads/CCocoaAutoRelease.h"

CCocoaAutoRelease::CCocoaAutoRelease() : mPool(nullptr) {}

CCocoaAutoRelease::~CCocoaAutoRelease() = default;
