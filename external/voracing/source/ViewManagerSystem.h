#pragma once
// The cameras' view managers of the race's vehicles. No vehicle's cameras
// are read in this build: it holds no view manager, and its update, which
// would run them on its worker set, has nothing to do.

#include "update/VoUpdateable.h"

namespace vorn {
class VoWorkerSet;
}

namespace voRacing {

class ViewManagerSystem : public vorn::VoUpdateable {
public:
    void update(const double&) override {}
    void setWorkerSet(vorn::VoWorkerSet* workers) { m_workers = workers; }
    vorn::VoWorkerSet* getWorkerSet() const { return m_workers; }

private:
    vorn::VoWorkerSet* m_workers = nullptr;
};

}  // namespace voRacing
