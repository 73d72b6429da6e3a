#pragma once
// Blends the camera from a source view to a target view: the position
// travels along a cubic Bezier curve that bulges by the transition's
// strength, the orientation follows a spherical interpolation with an
// S-shaped timing curve.

#include <cstdint>

#include "camera_system/View.h"

namespace voRacing {

class ViewManager;

struct TransitionDirection {
    enum Value { Side = 0, OtherSide = 1, Over = 2, Under = 3, Ahead = 4, Behind = 5 };
};

class CameraTransition {
public:
    struct ViewReference {
        std::int32_t index = -1;
        float strength = 0.0f;
        const ViewManager* manager = nullptr;
    };

    CameraTransition();

    void setView(const ViewManager* manager, int index);
    void setTransitionDuration(float duration) { m_duration = duration; }
    void setTransitionStrength(float strength) { m_sourceView.strength = m_targetView.strength = strength; }
    void setTransitionDirection(TransitionDirection::Value direction) { m_direction = direction; }
    void setUseArcLength(bool on) { m_useArcLength = on; }
    void setUseEaseInOut(bool on) { m_useEaseInOut = on; }
    void setUseOrientationCurve(bool on) { m_useOrientationCurve = on; }

    void update(float dt);
    void reset();

    // Keeps the references on their views when view `index` of `manager`
    // leaves its list: those behind it move down one place, one to the view
    // itself is dropped (manager null). True when one was dropped.
    bool viewRemoved(const ViewManager* manager, int index);
    // Drops the references to a manager that ends; true when one was.
    bool managerEnded(const ViewManager* manager);
    // An active blend that has lost its source or target view.
    bool hasLostAView() const { return m_active && (!m_sourceView.manager || !m_targetView.manager); }

    float getTransitionPercentage() const;
    const View* getSourceViewPointer() const;
    const View* getTargetViewPointer() const;
    bool isActive() const { return m_active; }
    float getDuration() const { return m_duration; }
    float getStrength() const { return m_sourceView.strength; }
    std::int32_t getDirection() const { return m_direction; }
    bool getUseArcLength() const { return m_useArcLength; }
    bool getUseEaseInOut() const { return m_useEaseInOut; }
    const ViewReference& getSource() const { return m_sourceView; }
    const ViewReference& getTarget() const { return m_targetView; }
    const ViewStateDataBase& getBlendedState() const { return m_blended; }
    const float* getArcLengthTable() const { return m_arcLengthTable; }

    // The Bezier point at parameter p (exposed for the tests).
    static Vectormath::Aos::Vector3 bezier(const Vectormath::Aos::Vector3* points, float p);

private:
    static const View* viewOf(const ViewReference& reference);
    void buildArcLengthTable(const Vectormath::Aos::Vector3* points);
    float mapByArcLength(float t) const;

    ViewStateDataBase m_blended;
    float m_arcLengthTable[9] = {};
    float m_elapsed = 0.0f;
    std::int32_t m_direction = TransitionDirection::Over;
    ViewReference m_sourceView;
    ViewReference m_targetView;
    float m_duration = 1.0f;
    bool m_arcLengthTableBuilt = false;
    bool m_useArcLength = false;
    bool m_useEaseInOut = false;
    bool m_useOrientationCurve = true;
    bool m_active = false;
};

}  // namespace voRacing
