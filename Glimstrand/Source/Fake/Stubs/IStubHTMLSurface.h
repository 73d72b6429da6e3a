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
    void SetSize(HHTMLBrowser, uint32, uint32) override {}
    void StopLoad(HHTMLBrowser) override {}
    void Reload(HHTMLBrowser) override {}
    void GoBack(HHTMLBrowser) override {}
    void GoForward(HHTMLBrowser) override {}
    void AddHeader(HHTMLBrowser, const char*, const char*) override {}
    void ExecuteJavascript(HHTMLBrowser, const char*) override {}
    void MouseUp(HHTMLBrowser, int) override {}
    void MouseDown(HHTMLBrowser, int) override {}
    void MouseDoubleClick(HHTMLBrowser, int) override {}
    void MouseMove(HHTMLBrowser, int, int) override {}
    void MouseWheel(HHTMLBrowser, int32) override {}
    void KeyDown(HHTMLBrowser, uint32, int) override {}
    void KeyUp(HHTMLBrowser, uint32, int) override {}
    void KeyChar(HHTMLBrowser, uint32, int) override {}
    void SetHorizontalScroll(HHTMLBrowser, uint32) override {}
    void SetVerticalScroll(HHTMLBrowser, uint32) override {}
    void SetKeyFocus(HHTMLBrowser, bool) override {}
    void ViewSource(HHTMLBrowser) override {}
    void CopyToClipboard(HHTMLBrowser) override {}
    void PasteFromClipboard(HHTMLBrowser) override {}
    void Find(HHTMLBrowser, const char*, bool, bool) override {}
    void StopFind(HHTMLBrowser) override {}
    void GetLinkAtPosition(HHTMLBrowser, int, int) override {}
    void SetCookie(const char*, const char*, const char*, const char*, RTime32, bool, bool) override {}
    void SetPageScaleFactor(HHTMLBrowser, float, int, int) override {}
    void SetBackgroundMode(HHTMLBrowser, bool) override {}
    void AllowStartRequest(HHTMLBrowser, bool) override {}
    void JSDialogResponse(HHTMLBrowser, bool) override {}
    void FileLoadDialogResponse(HHTMLBrowser, const char**) override {}
};
