#include "System/COskelLocation.h"

#include "System/COskelLanguage.h"

COskelLocation& COskelLocation::Get() {
    static COskelLocation location = [] {
        COskelLocation made;
        made.RegisterPlatformProvider();
        return made;
    }();
    return location;
}

void COskelLocation::RegisterLocationProvider(const Provider& provider) {
    mProviders.push_back(provider);
}

void COskelLocation::RegisterPlatformProvider() {
    RegisterLocationProvider(&COskelLocation::MacLocationProvider);
}

bool COskelLocation::MacLocationProvider(NString& country) {
    country = NString(COskelLanguage::GetISOCharacterCodeForUserLocation().GetUTF8());
    return false;
}
