#pragma once
// The list of location providers: functions that fill in the user's country.
// The platform's provider is registered on first use; the online services
// register their own.

#include <functional>
#include <vector>

#include "Dizi/NString.h"

class COskelLocation {
public:
    using Provider = std::function<bool(NString&)>;

    static COskelLocation& Get();

    // Appends a provider. Providers are registered during start-up: the list
    // has no lock.
    void RegisterLocationProvider(const Provider& provider);
    const std::vector<Provider>& GetLocationProviders() const { return mProviders; }

    // The platform provider: the country code of the current locale; answers
    // false, as the Mac's does.
    static bool MacLocationProvider(NString& country);

private:
    COskelLocation() = default;
    void RegisterPlatformProvider();

    std::vector<Provider> mProviders;
};
