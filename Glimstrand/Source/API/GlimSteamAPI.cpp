#include "Linker/GlimLinker.h"

GlimLinker* GlimLinker::sCurrent = nullptr;

GlimLinker& GlimLinker::Current() {
    static GlimLinkerStubs* sDefault = new GlimLinkerStubs;  // never destroyed
    return sCurrent ? *sCurrent : *sDefault;
}

ISteamUtils* SteamUtils() { return GlimLinker::Current().SteamUtils(); }
ISteamApps* SteamApps() { return GlimLinker::Current().SteamApps(); }
