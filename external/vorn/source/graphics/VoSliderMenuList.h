#pragma once
// The list of debug slider menus the developer tools page through. Nothing
// adds menus in this build: the list stays empty.

namespace vorn {

class VoSliderMenuList {
public:
    VoSliderMenuList() = default;
    VoSliderMenuList(const VoSliderMenuList&) = delete;
    VoSliderMenuList& operator=(const VoSliderMenuList&) = delete;

    int getMenuCount() const { return 0; }
    bool isEmpty() const { return true; }
};

}  // namespace vorn
