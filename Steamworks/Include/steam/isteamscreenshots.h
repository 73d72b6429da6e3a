#pragma once
// Screenshots interface of the online services, in the SDK's operation order
// (the client library's own objects are called through it).

#include "steam/steamclientpublic.h"

class ISteamScreenshots {
public:
    virtual ScreenshotHandle WriteScreenshot(void* rgb, uint32 rgbSize, int width, int height) = 0;
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* fileName, const char* thumbnailFileName, int width,
                                                    int height) = 0;
    virtual void TriggerScreenshot() = 0;
    virtual void HookScreenshots(bool hook) = 0;
    virtual bool SetLocation(ScreenshotHandle screenshot, const char* location) = 0;
    virtual bool TagUser(ScreenshotHandle screenshot, CSteamID user) = 0;
    virtual bool TagPublishedFile(ScreenshotHandle screenshot, PublishedFileId_t file) = 0;

protected:
    ~ISteamScreenshots() = default;
};
