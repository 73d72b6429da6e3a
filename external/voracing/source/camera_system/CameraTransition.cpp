#include "camera_system/CameraTransition.h"

#include <cmath>

#include "camera_system/ViewManager.h"

namespace voRacing {

using namespace Vectormath::Aos;

CameraTransition::CameraTransition() {
    m_blended.fov = 0.872665f;
    m_blended.nearPlane = 0.2f;
}

void CameraTransition::setView(const ViewManager* manager, int index) {
    if (index < 0) {
        m_active = false;
        m_sourceView.manager = nullptr;
        return;
    }
    if (m_targetView.manager == manager && m_targetView.index == index) return;
    m_sourceView = m_targetView;
    m_targetView.index = index;
    m_targetView.manager = manager;
    if (m_sourceView.manager && m_targetView.manager) {
        m_elapsed = 0.0f;
        m_active = true;
        m_arcLengthTableBuilt = false;
    } else {
        m_active = false;
        m_sourceView.manager = nullptr;
    }
}

void CameraTransition::reset() {
    m_elapsed = 0.0f;
    m_active = false;
    m_sourceView = ViewReference{0, 0.0f, nullptr};
    m_targetView = ViewReference{0, 0.0f, nullptr};
    m_duration = 1.0f;
    m_arcLengthTableBuilt = false;
}

bool CameraTransition::viewRemoved(const ViewManager* manager, int index) {
    bool dropped = false;
    for (ViewReference* reference : {&m_sourceView, &m_targetView}) {
        if (!manager || reference->manager != manager) continue;
        if (reference->index == index) {
            reference->manager = nullptr;
            dropped = true;
        } else if (reference->index > index) {
            --reference->index;
        }
    }
    return dropped;
}

bool CameraTransition::managerEnded(const ViewManager* manager) {
    bool dropped = false;
    for (ViewReference* reference : {&m_sourceView, &m_targetView}) {
        if (!manager || reference->manager != manager) continue;
        reference->manager = nullptr;
        dropped = true;
    }
    return dropped;
}

float CameraTransition::getTransitionPercentage() const {
    if (!m_active) return 0.0f;
    if (m_duration == 0.0f) return 1.0f;
    return m_elapsed / m_duration;
}

const View* CameraTransition::viewOf(const ViewReference& reference) {
    return reference.manager ? reference.manager->getView(reference.index) : nullptr;
}

const View* CameraTransition::getSourceViewPointer() const { return m_active ? viewOf(m_sourceView) : nullptr; }
const View* CameraTransition::getTargetViewPointer() const { return m_active ? viewOf(m_targetView) : nullptr; }

Vector3 CameraTransition::bezier(const Vector3* P, float p) {
    return P[0] + (P[1] - P[0]) * (3.0f * p) + (P[2] - P[1] * 2.0f + P[0]) * (3.0f * p * p) +
           (P[3] - P[2] * 3.0f + P[1] * 3.0f - P[0]) * (p * p * p);
}

void CameraTransition::buildArcLengthTable(const Vector3* points) {
    float cumulative[46];
    cumulative[0] = 0.0f;
    Vector3 previous = bezier(points, 0.0f);
    for (int i = 1; i <= 45; ++i) {
        const Vector3 point = bezier(points, static_cast<float>(i) * 0.022222222f);
        cumulative[i] = cumulative[i - 1] + length(point - previous);
        previous = point;
    }
    const float total = cumulative[45];
    for (float& value : cumulative) value = total > 0.0f ? value / total : 0.0f;
    for (int k = 0; k < 9; ++k) {
        const float target = static_cast<float>(k + 1) * 0.1f;
        int i = 0;
        while (i < 44 && cumulative[i + 1] < target) ++i;
        const float span = cumulative[i + 1] - cumulative[i];
        const float within = span > 0.0f ? (target - cumulative[i]) / span : 0.0f;
        m_arcLengthTable[k] = (static_cast<float>(i) + within) / 45.0f;
    }
    m_arcLengthTableBuilt = true;
}

float CameraTransition::mapByArcLength(float t) const {
    const float x = 10.0f * t;
    int j = static_cast<int>(x) - 1;
    if (j < -1) j = -1;
    if (j > 8) j = 8;
    float g = x - 1.0f - static_cast<float>(j);
    if (g < 0.0f) g = 0.0f;
    if (g > 1.0f) g = 1.0f;
    if (j == -1) return g * m_arcLengthTable[0];
    if (j == 8) return (1.0f - g) * m_arcLengthTable[8] + g;
    return (1.0f - g) * m_arcLengthTable[j] + g * m_arcLengthTable[j + 1];
}

void CameraTransition::update(float dt) {
    if (!m_active) return;
    m_elapsed += dt;
    if (m_elapsed > m_duration) {
        m_active = false;
        return;
    }
    const View* source = viewOf(m_sourceView);
    const View* target = viewOf(m_targetView);
    if (!source || !target) return;
    const ViewStateDataBase& A = source->getViewStateData();
    const ViewStateDataBase& B = target->getViewStateData();

    Vector3 points[4];
    points[0] = A.position;
    points[3] = B.position;
    if (lengthSqr(points[3] - points[0]) < 0.0001f) points[0] += Vector3(0.2f, 0.5f, 0.2f);
    const Vector3 u = normalize(points[3] - points[0]);
    // A vertical path has no sideways direction from world up: x is taken.
    const Vector3 side = cross(Vector3(0.0f, 1.0f, 0.0f), u);
    const Vector3 s = lengthSqr(side) > 1e-12f ? normalize(side) : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 n = normalize(cross(u, s));
    Vector3 bulge(0.0f);
    switch (m_direction) {
        case 0: bulge = s; break;
        case 1: bulge = -s; break;
        case 2: bulge = n; break;
        case 3: bulge = -n; break;
        case 4: bulge = u; break;
        case 5: bulge = -u; break;
        default: break;
    }
    bulge *= m_sourceView.strength;
    points[1] = points[0] + bulge;
    points[2] = points[3] + bulge;

    float t = m_duration == 0.0f ? 1.0f : m_elapsed / m_duration;
    if (m_useEaseInOut) {
        if (t < 0.5f) {
            t = (2.0f * t) * (2.0f * t) * 0.5f;
        } else {
            const float r = (1.0f - t) * 2.0f;
            t = 1.0f - r * r * 0.5f;
        }
    }
    float f = t;
    if (m_useOrientationCurve)
        f = t > 0.5f ? 0.5f + 0.5f * std::pow(2.0f * t - 1.0f, 0.6f) : 0.5f - 0.5f * std::pow(1.0f - 2.0f * t, 0.6f);

    m_blended.fov = A.fov + (B.fov - A.fov) * t;
    m_blended.nearPlane = A.nearPlane + (B.nearPlane - A.nearPlane) * t;
    m_blended.orientation = slerp(f, A.orientation, B.orientation);
    m_blended.velocity = A.velocity + (B.velocity - A.velocity) * t;
    m_blended.blendAmount = A.blendAmount + (B.blendAmount - A.blendAmount) * t;

    float p = t;
    if (m_useArcLength) {
        if (!m_arcLengthTableBuilt) buildArcLengthTable(points);
        p = mapByArcLength(t);
    }
    m_blended.position = bezier(points, p);
}

}  // namespace voRacing
