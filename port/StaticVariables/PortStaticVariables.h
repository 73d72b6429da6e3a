#pragma once
// Start and end of the engine's singleton holders around the game. Holders
// made by static initialisers only register (IStaticVariable); Start builds
// their objects in registration order and ends delaying, and the process's
// end destroys them in that same order unless the process ends by its fast
// path, where nothing is destroyed at all.

namespace PortStaticVariables {

// Builds every registered holder's object, ends delaying, and (once) adds
// the terminator that runs Finish when the process ends.
void Start();

// Destroys every registered holder's object, first registered first,
// unless COskelProcess is set to terminate fast.
void Finish();

}  // namespace PortStaticVariables
