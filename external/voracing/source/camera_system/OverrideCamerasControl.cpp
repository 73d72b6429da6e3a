#include "camera_system/OverrideCamerasControl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "camera_system/ChaseCameraView.h"
#include "core/dataset/VoIDataSetDataPackage.h"
#include "core/memory/VoIAllocPool.h"
#include "core/xml/VoXmlTree.h"

namespace voRacing {

namespace {

float attribute(const vorn::VoXmlTreeIterator& element, const char* name, float limit) {
    const char* text = element.getAttribute(name);
    const float value = text ? std::strtof(text, nullptr) : 0.0f;
    return limit > 0.0f ? std::clamp(value, -limit, limit) : value;
}

// A missing element leaves the whole vector at zero.
Vectormath::Aos::Vector3 vectorOf(const vorn::VoXmlTreeIterator& parent, const char* element, const char* a,
                                  const char* b, const char* c) {
    const vorn::VoXmlTreeIterator child = parent.enumChildren(vorn::VoXmlTreeNodeType::Element, element);
    if (!child.isValid()) return Vectormath::Aos::Vector3(0.0f);
    const float limit = CameraAdjustment::kLimit;
    return Vectormath::Aos::Vector3(attribute(child, a, limit), attribute(child, b, limit), attribute(child, c, limit));
}

std::int32_t classOf(const char* text) {
    if (!text) return -1;
    if (std::strcmp(text, "Chase") == 0) return ChaseCameraView::m_typeID;
    // Mounted and head views come with their view types.
    return -1;
}

}  // namespace

void CameraAdjustment::initialize(const vorn::VoXmlTreeIterator& element) {
    viewClass = classOf(element.getAttribute("class"));
    if (const char* text = element.getAttribute("name")) {
        std::strncpy(name, text, sizeof name - 1);
        name[sizeof name - 1] = '\0';
    }
    position = vectorOf(element, "Position", "x", "y", "z");
    target = vectorOf(element, "Target", "x", "y", "z");
    orientation = vectorOf(element, "Orientation", "yaw", "pitch", "roll");
    const vorn::VoXmlTreeIterator fovElement = element.enumChildren(vorn::VoXmlTreeNodeType::Element, "Fov");
    if (fovElement.isValid()) fov = attribute(fovElement, "angle", 0.0f);
    const vorn::VoXmlTreeIterator tiltElement = element.enumChildren(vorn::VoXmlTreeNodeType::Element, "Tilt");
    if (tiltElement.isValid()) tilt = attribute(tiltElement, "percent", 0.0f);
}

OverrideCamerasControl::OverrideCamerasControl(vorn::VoDataSetManager* manager, vorn::VoIAllocPool& pool)
    : VoIDataSetDataProcessor(manager, "OverrideCamerasControl"), m_pool(pool) {}

OverrideCamerasControl::~OverrideCamerasControl() {
    leave();
    cleanUp();
}

void OverrideCamerasControl::cleanUp() {
    for (List* list : {&m_splitScreen, &m_eyefinity}) {
        for (CameraAdjustment* adjustment : *list) {
            adjustment->~CameraAdjustment();
            m_pool.deallocate(adjustment);
        }
        list->clear();
    }
}

vorn::VOerrno OverrideCamerasControl::process(vorn::VoIDataSetDataPackage& package) {
    if (!package.isTypeId(vorn::VoDataSetDataPackageXml::s_typeId)) return vorn::voErrnoSilent(vorn::VO_EPERM);
    const vorn::VoXmlTreeIterator root = static_cast<vorn::VoDataSetDataPackageXml&>(package).getXmlTreeIterator();
    if (!root.isValid() || !root.getName() || std::strcmp(root.getName(), "OverrideCamerasControl") != 0)
        return vorn::VO_EOK;
    const char* name = package.getUserData();
    if (std::strcmp(name, "SPLITSCREEN") == 0) return processConfigurationData(root, m_splitScreen, kSplitScreenLabel);
    if (std::strcmp(name, "EYEFINITY") == 0) return processConfigurationData(root, m_eyefinity, kEyefinityLabel);
    return vorn::voErrnoSilent(vorn::VO_ENOENT);
}

vorn::VOerrno OverrideCamerasControl::processConfigurationData(const vorn::VoXmlTreeIterator& root, List& list,
                                                               const char* label) {
    for (vorn::VoXmlTreeIterator element = root.enumChildren(vorn::VoXmlTreeNodeType::Element, "CameraAdjustment");
         element.isValid(); ++element) {
        void* memory = m_pool.allocate(sizeof(CameraAdjustment), alignof(CameraAdjustment));
        if (!memory) {
            cleanUp();
            return vorn::VO_EADDRNOTAVAIL;
        }
        auto* adjustment = new (memory) CameraAdjustment();
        adjustment->label = label;
        adjustment->initialize(element);
        list.push_back(adjustment);
    }
    return vorn::VO_EOK;
}

}  // namespace voRacing
