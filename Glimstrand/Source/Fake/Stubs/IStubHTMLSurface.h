#pragma once
// Answers every operation of ISteamHTMLSurface with zero of its type (or the
// fixed answer the service gives without a client) and does nothing else.

#include "steam/isteamhtmlsurface.h"
#include "Fake/Stubs/IFakeBase.h"

class IStubHTMLSurface : public ISteamHTMLSurface, public IFakeBase {
public:
    bool Init() override { return true; }
    bool Shutdown() override { return false; }
    SteamAPICall_t CreateBrowser(const char*, const char*) override { return 0; }
    void RemoveBrowser(HHTMLBrowser) override {}
    void LoadURL(HHTMLBrowser, const char*, const char*) override {}
};
