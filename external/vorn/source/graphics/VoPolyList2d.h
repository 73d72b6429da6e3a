#pragma once
// A list of 2-D polygons for on-screen development drawing, filled by the
// debug tools and drawn by the debug renderer. Nothing is drawn into it yet.

namespace vorn {

class VoPolyList2d {
public:
    VoPolyList2d() = default;
    VoPolyList2d(const VoPolyList2d&) = delete;
    VoPolyList2d& operator=(const VoPolyList2d&) = delete;
};

}  // namespace vorn
