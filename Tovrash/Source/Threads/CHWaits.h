#pragma once
// Internals of the wait functions, shared with the benchmarks and tests.

#include <cstddef>

#include "Threads/CHSyncObject.h"
#include "Tovrash/WinTypes.h"

namespace Tovrash {

// Looks up `count` handles as waitables with one reference each. A repeated
// handle is an error for wait-all and left out (null) for wait-any. On
// failure sets the last error and keeps no reference.
bool AcquireSyncObjects(DWORD count, const HANDLE* handles, CHSyncObject** objectsOut, bool waitAll);

// Waits on objects already held (null entries are skipped); WAIT_OBJECT_0 +
// index or WAIT_TIMEOUT.
DWORD InternalWaitOnMultiple(DWORD count, CHSyncObject* const* objects, bool waitAll, double seconds);

// Private events made for waits so far (the pool reuses them).
std::size_t GetAlarmEventsCreated();

double CHMillisecondsToSeconds(DWORD milliseconds);

}  // namespace Tovrash
