#pragma once
// The texts downloaded from the online service. Nothing is downloaded yet:
// it supplies no text.

namespace vorn {

class VoOzunetLanguageStringSupplier {
public:
    VoOzunetLanguageStringSupplier() = default;
    VoOzunetLanguageStringSupplier(const VoOzunetLanguageStringSupplier&) = delete;
    VoOzunetLanguageStringSupplier& operator=(const VoOzunetLanguageStringSupplier&) = delete;

    // The text for the key, or null.
    const char* find(const char*) const { return nullptr; }
};

}  // namespace vorn
