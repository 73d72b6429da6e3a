#pragma once
// The shell's copy of the game's graphics quality settings: one level name
// per feature in the registry under the application's key ("gfxconfig_" and
// the feature: "low", "high", "custom" ...), translated to and from the
// attributes of the hardware-settings configuration document.

namespace COskelGraphicsQuality {

// For each feature in order: the first level whose name begins the registry
// text writes its attributes into the document; other texts change nothing.
void SetFromRegistry();
// For each feature in order: the first level the document's attributes
// amount to, or "custom", into the registry.
void SaveToRegistry();

}  // namespace COskelGraphicsQuality
