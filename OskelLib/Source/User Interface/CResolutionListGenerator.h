#pragma once
// The resolutions offered to the player: the display manager's list without
// repeated sizes, trimmed to what the graphics memory holds and what the
// caller accepts.

#include <vector>

#include "User Interface/COskelDisplayManager.h"

class CResolutionListGenerator {
public:
    // (width, height, acceptFlag != 0): whether to keep the size.
    using AcceptCallback = bool (*)(unsigned width, unsigned height, bool flag);

    CResolutionListGenerator(unsigned extraBytes, bool doubleDepth, AcceptCallback accept, unsigned acceptFlag);

    // Answers the index of the chosen entry in `out` and sets the options'
    // width and height to it.
    int GetResolutionList(VideoOptions& options, std::vector<ResInfo>& out) const;
    static ResInfo GetFallbackResInfo();

private:
    unsigned mExtraBytes;
    bool mDoubleDepth;
    AcceptCallback mAccept;
    unsigned mAcceptFlag;
};
