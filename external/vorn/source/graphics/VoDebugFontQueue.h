#pragma once
// The queue of on-screen debug text, one per process
// (VoSingleton<VoDebugFontQueue>), with the camera that decides whether a
// labelled point is in front of the viewer. Text reaches no renderer yet:
// writers format their lines and only make sure the queue exists.

#include "vectormath/vectormath_aos.h"

namespace vorn {

class VoDebugFontQueue {
public:
    void setCameraMatrix(const Vectormath::Aos::Matrix4& camera) { m_camera = camera; }
    const Vectormath::Aos::Matrix4& getCameraMatrix() const { return m_camera; }

    // The camera looks down its own -Z axis.
    bool isInFrontOfCamera(const Vectormath::Aos::Point3& point) const {
        const Vectormath::Aos::Vector3 toPoint = point - Vectormath::Aos::Point3(m_camera.getTranslation());
        return Vectormath::Aos::dot(toPoint, -m_camera.getCol2().getXYZ()) > 0.0f;
    }

private:
    Vectormath::Aos::Matrix4 m_camera = Vectormath::Aos::Matrix4::identity();
};

}  // namespace vorn
