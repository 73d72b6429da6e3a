#pragma once
// HTML-surface interface of the online services, in the SDK's operation order.

#include "steam/steamclientpublic.h"


class ISteamHTMLSurface {
public:
    virtual ~ISteamHTMLSurface() {}  // first in the SDK's table, ahead of Init
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual SteamAPICall_t CreateBrowser(const char* userAgent, const char* userCSS) = 0;
    virtual void RemoveBrowser(HHTMLBrowser browser) = 0;
    virtual void LoadURL(HHTMLBrowser browser, const char* url, const char* postData) = 0;
    virtual void SetSize(HHTMLBrowser browser, uint32 width, uint32 height) = 0;
    virtual void StopLoad(HHTMLBrowser browser) = 0;
    virtual void Reload(HHTMLBrowser browser) = 0;
    virtual void GoBack(HHTMLBrowser browser) = 0;
    virtual void GoForward(HHTMLBrowser browser) = 0;
    virtual void AddHeader(HHTMLBrowser browser, const char* key, const char* value) = 0;
    virtual void ExecuteJavascript(HHTMLBrowser browser, const char* script) = 0;
    virtual void MouseUp(HHTMLBrowser browser, int button) = 0;
    virtual void MouseDown(HHTMLBrowser browser, int button) = 0;
    virtual void MouseDoubleClick(HHTMLBrowser browser, int button) = 0;
    virtual void MouseMove(HHTMLBrowser browser, int x, int y) = 0;
    virtual void MouseWheel(HHTMLBrowser browser, int32 delta) = 0;
    virtual void KeyDown(HHTMLBrowser browser, uint32 nativeKeyCode, int modifiers) = 0;
    virtual void KeyUp(HHTMLBrowser browser, uint32 nativeKeyCode, int modifiers) = 0;
    virtual void KeyChar(HHTMLBrowser browser, uint32 unicodeChar, int modifiers) = 0;
    virtual void SetHorizontalScroll(HHTMLBrowser browser, uint32 pixels) = 0;
    virtual void SetVerticalScroll(HHTMLBrowser browser, uint32 pixels) = 0;
    virtual void SetKeyFocus(HHTMLBrowser browser, bool hasFocus) = 0;
    virtual void ViewSource(HHTMLBrowser browser) = 0;
    virtual void CopyToClipboard(HHTMLBrowser browser) = 0;
    virtual void PasteFromClipboard(HHTMLBrowser browser) = 0;
    virtual void Find(HHTMLBrowser browser, const char* text, bool currentlyInFind, bool reverse) = 0;
    virtual void StopFind(HHTMLBrowser browser) = 0;
    virtual void GetLinkAtPosition(HHTMLBrowser browser, int x, int y) = 0;
    virtual void SetCookie(const char* hostname, const char* key, const char* value, const char* path, RTime32 expires, bool secure, bool httpOnly) = 0;
    virtual void SetPageScaleFactor(HHTMLBrowser browser, float zoom, int pointX, int pointY) = 0;
    virtual void SetBackgroundMode(HHTMLBrowser browser, bool backgroundMode) = 0;
    virtual void AllowStartRequest(HHTMLBrowser browser, bool allowed) = 0;
    virtual void JSDialogResponse(HHTMLBrowser browser, bool result) = 0;
    virtual void FileLoadDialogResponse(HHTMLBrowser browser, const char** selectedFiles) = 0;
};
