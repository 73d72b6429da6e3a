#include "camera_system/ChaseCameraView.h"

#include <new>

#include "Viewable.h"
#include "camera_system/CameraFactory.h"
#include "core/memory/VoIAllocPool.h"

namespace voRacing {

using namespace Vectormath::Aos;

const std::int32_t ChaseCameraView::m_typeID = 1;

namespace {
const TRegisterCameraView<ChaseCameraView> s_chaseType("Chase");
}

ChaseCameraView::ChaseCameraView() {
    m_category = 0;
    m_state.viewType = m_typeID;
    m_state.fov = 45.0f * 0.017453f;
    m_state.nearPlane = 0.2f;
    m_state.sourceRelativePosition = Vector4(m_offset, 1.0f);
}

bool ChaseCameraView::allowsChaseControl0() const { return getSource() && getSource()->getCar(); }

View* ChaseCameraView::clone(vorn::VoIAllocPool& pool, bool) {
    void* memory = pool.allocate(sizeof(ChaseCameraView), alignof(ChaseCameraView));
    if (!memory) return nullptr;
    auto* copy = new (memory) ChaseCameraView();
    copy->m_state = m_state;
    copy->m_offset = m_offset;
    copy->setIdentifier(m_identifier);
    copy->m_source = m_source;
    copy->m_target = m_target;
    copy->m_cloned = true;
    return copy;
}

void ChaseCameraView::update(const ViewUpdateInfo&) {
    ++m_updates;
    m_state.fov = fov * 0.017453f;
    m_state.nearPlane = nearPlane;
    m_state.sourceRelativePosition = Vector4(m_offset, 1.0f);
    m_state.viewable = m_source;
    if (!m_source) return;
    const Matrix4& world = m_source->getWorldMatrix();
    m_state.position = (world * Vector4(m_offset, 1.0f)).getXYZ();
    m_state.orientation = m_source->getOrientation();
    m_state.velocity = m_source->getLinearVelocity().getXYZ();
}

}  // namespace voRacing
