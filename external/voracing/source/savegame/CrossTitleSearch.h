#pragma once
// Looks for the saves of the family's other titles, one bit per title
// found. No title is searched in this build: none is found.

#include <cstdint>

#include "update/VoUpdateable.h"

namespace vorn {
class VoSaveSystem2;
}

namespace voRacing {

class CrossTitleSearch : public vorn::VoUpdateable {
public:
    explicit CrossTitleSearch(vorn::VoSaveSystem2& saveSystem) : m_saveSystem(saveSystem) {}
    CrossTitleSearch(const CrossTitleSearch&) = delete;
    CrossTitleSearch& operator=(const CrossTitleSearch&) = delete;

    void update(const double&) override {}
    std::uint32_t getTitlesFound() const { return 0; }

private:
    [[maybe_unused]] vorn::VoSaveSystem2& m_saveSystem;
};

}  // namespace voRacing
