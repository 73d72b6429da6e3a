#pragma once
// Camera adjustments for split-screen races ("SPLITSCREEN") and for
// multi-monitor output ("EYEFINITY"): read from the data set's
// "OverrideCamerasControl" packages and copied into the car views by their
// view managers when a race is reset.

#include <cstdint>
#include <vector>

#include "core/dataset/VoIDataSetDataProcessor.h"
#include "core/kernel/VoErrno.h"
#include "vectormath/vectormath_aos.h"

namespace vorn {
class VoIAllocPool;
class VoXmlTreeIterator;
}  // namespace vorn

namespace voRacing {

struct CameraAdjustment {
    static constexpr float kLimit = 500.0f;

    // "class" (Mounted, Chase or Head, exact case), "name" (31 characters
    // kept), Position/Target/Orientation (each value limited to +-500), Fov
    // and Tilt.
    void initialize(const vorn::VoXmlTreeIterator& element);

    const char* label = nullptr;
    Vectormath::Aos::Vector3 position{0.0f};
    Vectormath::Aos::Vector3 target{0.0f};
    Vectormath::Aos::Vector3 orientation{0.0f};  // yaw, pitch, roll
    char name[32] = "";
    std::int32_t viewClass = -1;  // a view type's identity; -1 matches none
    float fov = 0.0f;
    float tilt = 100.0f;  // percent
};

class OverrideCamerasControl : public vorn::VoIDataSetDataProcessor {
public:
    using List = std::vector<CameraAdjustment*>;
    static constexpr const char* kSplitScreenLabel = "Splitscreen Adjustments";
    static constexpr const char* kEyefinityLabel = "Eyefinity Adjustments";

    OverrideCamerasControl(vorn::VoDataSetManager* manager, vorn::VoIAllocPool& pool);
    ~OverrideCamerasControl() override;

    vorn::VOerrno process(vorn::VoIDataSetDataPackage& package) override;
    // Appends the root's adjustments; VO_EADDRNOTAVAIL (both lists emptied)
    // when the pool is full.
    vorn::VOerrno processConfigurationData(const vorn::VoXmlTreeIterator& root, List& list, const char* label);
    void cleanUp();

    const List& getSplitScreenList() const { return m_splitScreen; }
    const List& getEyefinityList() const { return m_eyefinity; }
    List& getSplitScreenList() { return m_splitScreen; }
    List& getEyefinityList() { return m_eyefinity; }

private:
    vorn::VoIAllocPool& m_pool;
    List m_splitScreen;
    List m_eyefinity;
};

}  // namespace voRacing
