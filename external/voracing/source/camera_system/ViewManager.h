#pragma once
// The camera views of one subject (a car, a replay camera set, an intro):
// which one is active, changes by a cut or a blended transition carried by
// the null view, the active view's reverse, left and right alternates, and
// the per-frame update of the views.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "camera_system/CameraTransition.h"
#include "camera_system/View.h"

namespace vorn {
class VoIAllocPool;
class VoXmlTreeIterator;
class VoPhysicsWorld;
class VoPhysicsRigidBody;
}  // namespace vorn

namespace voRacing {

class OverrideCamerasControl;

class ViewManager {
public:
    static constexpr std::size_t kViewsReserved = 64;
    static constexpr std::size_t kAlwaysUpdatedReserved = 32;

    explicit ViewManager(vorn::VoIAllocPool& pool);
    ~ViewManager();
    ViewManager(const ViewManager&) = delete;
    ViewManager& operator=(const ViewManager&) = delete;

    // A manager from the pool whose views are made from the "View"
    // children of `it` (those the factory refuses are left out), targeting
    // `viewable`, with alternates linked and the first view chosen. Null
    // when the pool is full. Destroy it and give it back to the same pool.
    static ViewManager* createViewManager(vorn::VoXmlTreeIterator& it, Viewable* viewable, vorn::VoIAllocPool& pool);
    // The same; camera paths come with the path system and are not read yet.
    static ViewManager* createViewManagerWithPaths(vorn::VoXmlTreeIterator& it, Viewable* viewable,
                                                   vorn::VoIAllocPool& pool);
    // One view from a "View" element, without a viewable, appended; null
    // when the factory makes none.
    View* createView(vorn::VoXmlTreeIterator& it);
    // Each view's alternates from their identifier hashes: the first view
    // of that identifier, or none (index -1).
    void setupAlternateCameras();

    // Gives every chase view the control behaviour of camera activation
    // zone `zone` (-1 none) and allows blended changes only without one.
    void applyChaseCameraBehaviourSettings(int zone, std::int32_t control, CameraPath* path);

    // The overrides' adjustments into the chase views (mounted and head
    // views come with their types): split screen by class, multi-monitor by
    // identifier first, else the last of the class without a name.
    void setSplitScreenMode(bool on, const OverrideCamerasControl& overrides);
    void setEyefinityMode(bool on, const OverrideCamerasControl& overrides);

    // Takes ownership of a view allocated from the manager's pool: reset,
    // appended, activated when it is the only view.
    View* appendView(View* view);
    View* cloneView(View* view, const Viewable* viewable, bool flag);
    void deleteView(View* view);
    void flush();
    void reset();

    View* getView(int index) const;
    View* getView(const char* ident) const;
    int indexOf(const View* view) const;
    int indexOf(const char* ident) const;
    int indexOf(std::int32_t hash) const;
    std::size_t getViewCount() const { return m_views.size(); }

    void setSource(Viewable* viewable);
    void setTarget(const Viewable* target, const Viewable* second);

    void setActiveView(int index, bool quiet, bool force);
    bool nextView(bool includeHidden, bool cockpitOnly);
    void beginTransition(int index, bool deferred);
    void setTransition(const CameraTransition& transition);
    void endTransition();
    void selectInitialView();
    void update(const ViewUpdateInfo& info);

    View* getActiveView() const { return m_activeView; }
    int getActiveIndex() const { return m_activeIndex; }
    // The active view, or its selected alternate while one is shown.
    View* getCurrentView() const;
    std::int32_t getCurrentViewCategory() const { return getCurrentView()->m_category; }
    View* getRandomVehicleCamera(bool noHeadViews);
    void setPhysicsWorld(vorn::VoPhysicsWorld* world);
    void setIsGameModeDriftAttack(bool on);
    void resetCameraBehaviour();

    bool isInTransition() const { return m_transition.isActive(); }
    const CameraTransition& getTransition() const { return m_transition; }
    NullCameraView& getNullView() { return m_nullView; }
    const NullCameraView& getNullView() const { return m_nullView; }

    // Alternate view mode: 0 reverse, 1 left, 2 right.
    void setAlternateView(bool on, int index);
    bool isAlternateActive() const { return m_alternateActive; }
    int getAlternateIndex() const { return m_alternateIndex; }

    void setAttached(bool attached) { m_attached = attached; }
    bool isAttached() const { return m_attached; }
    void setTransitionsEnabled(bool on) { m_transitionsEnabled = on; }
    bool areTransitionsEnabled() const { return m_transitionsEnabled; }
    void setUpdateAllViews(bool on) { m_updateAllViews = on; }
    void setReplayCameraManager(bool on) { m_isReplayCameraManager = on; }
    bool isReplayCameraManager() const { return m_isReplayCameraManager; }
    void setJumpedIn(bool on) { m_jumpedIn = on; }
    void setTimeScale(float scale) { m_timeScale = scale; }
    int getHeadViewIndex() const { return m_headViewIndex; }
    std::int32_t getChaseControlZone() const { return m_chaseControlZone; }

    // The fixed change-view order; the second value marks cockpit views.
    static const char* const s_changeViewOrder[8];
    static const bool s_changeViewCockpit[8];
    static const char* const s_randomVehicleCameras[5];

private:
    View* findNextValidCamera(bool cockpitOnly, bool& wrapped) const;
    void updateSingleView(const ViewUpdateInfo& info, View* view, bool active);
    void destroyView(View* view);
    void removeFromList(std::size_t index);
    bool inRange(int index) const { return index >= 0 && static_cast<std::size_t>(index) < m_views.size(); }
    static bool sourceInPlay(const View* view);
    void carryBlendedState();
    // Ends a blend that lost its source or target view: on its target when
    // that is still one of ours, else on its source, else on the active view
    // (or the first). False when no blend lost a view.
    bool settleBrokenTransition();

    CameraTransition m_transition;
    NullCameraView m_nullView;
    std::vector<View*> m_views;
    std::vector<View*> m_alwaysUpdatedViews;
    std::uint32_t m_randomSeed = 0;
    vorn::VoIAllocPool& m_pool;
    vorn::VoPhysicsWorld* m_physicsWorld = nullptr;
    vorn::VoPhysicsRigidBody* m_collisionBox = nullptr;
    vorn::VoPhysicsRigidBody* m_collisionSphere = nullptr;
    const char* m_headViewIdent = "";
    const Viewable* m_target = nullptr;
    View* m_activeView;
    std::int32_t m_activeIndex = -1;
    std::int32_t m_headViewIndex = -1;
    std::int32_t m_chaseControlZone = -1;
    std::int32_t m_alternateIndex = 0;
    std::size_t m_randomCameraCursor = 0;
    float m_timeScale = 1.0f;
    bool m_attached = false;
    bool m_alternateActive = false;
    bool m_updateAllViews = false;
    bool m_transitionsEnabled = false;
    bool m_isReplayCameraManager = false;
    bool m_jumpedIn = false;
    bool m_alwaysUpdatedViewsChanged = false;
};

}  // namespace voRacing
