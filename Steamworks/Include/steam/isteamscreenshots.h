#pragma once
// Screenshots interface of the online services: the operations the porting
// shell uses, in the SDK's relative order.

#include "steam/steamclientpublic.h"

class ISteamScreenshots {
public:
    virtual ScreenshotHandle WriteScreenshot(void* rgb, uint32 rgbSize, int width, int height) = 0;
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};
