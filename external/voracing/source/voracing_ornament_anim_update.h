#pragma once
// Animates track ornaments. No race loads ornament animations yet: loading
// and unloading have nothing to do and the update animates nothing.

#include "update/VoUpdateable.h"

namespace vorn {
class VoIAllocPool;
}

namespace voRacing {

class OrnamentAnimUpdate : public vorn::VoUpdateable {
public:
    explicit OrnamentAnimUpdate(vorn::VoIAllocPool& pool) : m_pool(pool) {}
    OrnamentAnimUpdate(const OrnamentAnimUpdate&) = delete;
    OrnamentAnimUpdate& operator=(const OrnamentAnimUpdate&) = delete;

    void onRaceLoad() {}
    void onRaceUnload() {}
    void restartRace() {}
    void update(const double&) override {}

private:
    [[maybe_unused]] vorn::VoIAllocPool& m_pool;
};

}  // namespace voRacing
