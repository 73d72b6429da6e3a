#pragma once

// Scope of an autorelease pool. Nothing here is autoreleased on Linux, so the
// pool is empty; the scope stays so callers keep one shape.
class CCocoaAutoRelease {
public:
    CCocoaAutoRelease();
    virtual ~CCocoaAutoRelease();

    CCocoaAutoRelease(const CCocoaAutoRelease&) = delete;
    CCocoaAutoRelease& operator=(const CCocoaAutoRelease&) = delete;

private:
    void* mPool;
};
