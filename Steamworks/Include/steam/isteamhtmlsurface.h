#pragma once
// HTML-surface interface of the online services: the operations the porting layer and
// the game name, in the SDK's relative order.

#include "steam/steamclientpublic.h"


class ISteamHTMLSurface {
public:
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual SteamAPICall_t CreateBrowser(const char* userAgent, const char* userCSS) = 0;
    virtual void RemoveBrowser(HHTMLBrowser browser) = 0;
    virtual void LoadURL(HHTMLBrowser browser, const char* url, const char* postData) = 0;

protected:
    ~ISteamHTMLSurface() = default;
};
