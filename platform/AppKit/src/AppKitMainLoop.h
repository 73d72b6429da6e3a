#pragma once
// The main loop's descriptor watch, for the other AppKit stand-ins.
#include <functional>

namespace appkit {

// The callback runs on the main thread while it waits for events.
void WatchDescriptor(int fd, std::function<void()> ready);
void UnwatchDescriptor(int fd);

}  // namespace appkit
