#include "camera_system/ViewManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "Vehicle.h"
#include "camera_system/CameraFactory.h"
#include "camera_system/CameraText.h"
#include "camera_system/ChaseCameraView.h"
#include "camera_system/OverrideCamerasControl.h"
#include "camera_system/ParametersSetManager.h"
#include "core/kernel/VoString.h"
#include "core/memory/VoIAllocPool.h"
#include "core/parallel/VoTimer.h"
#include "core/xml/VoXmlTree.h"

namespace voRacing {

const char* const ViewManager::s_changeViewOrder[8] = {"side_drag", "chase_close", "chase_far", "bumper",
                                                       "bonnet",    "dash-cam",    "head-cam",  "tv_pod"};
const bool ViewManager::s_changeViewCockpit[8] = {false, false, false, false, false, true, true, false};
const char* const ViewManager::s_randomVehicleCameras[5] = {"gp_roof", "gp_interior_1", "gp_back_L", "head-cam",
                                                            "gp_back_R"};

namespace {

// Every live manager: a blend handed to one manager may refer to views of
// another, which must hear when those views or their manager go.
std::recursive_mutex s_liveLock;
std::vector<ViewManager*> s_live;

template <class F>
void forEachLive(F&& visit) {
    std::lock_guard<std::recursive_mutex> hold(s_liveLock);
    for (std::size_t i = 0; i < s_live.size(); ++i) visit(s_live[i]);
}

}  // namespace

ViewManager::ViewManager(vorn::VoIAllocPool& pool) : m_pool(pool), m_activeView(&m_nullView) {
    m_views.reserve(kViewsReserved);
    m_alwaysUpdatedViews.reserve(kAlwaysUpdatedReserved);
    std::lock_guard<std::recursive_mutex> hold(s_liveLock);
    s_live.push_back(this);
}

ViewManager::~ViewManager() {
    {
        std::lock_guard<std::recursive_mutex> hold(s_liveLock);
        s_live.erase(std::remove(s_live.begin(), s_live.end(), this), s_live.end());
        for (ViewManager* other : s_live)
            if (other->m_transition.managerEnded(this)) other->settleBrokenTransition();
    }
    for (View* view : m_views) destroyView(view);
}

bool ViewManager::settleBrokenTransition() {
    if (!m_transition.hasLostAView()) return false;
    const CameraTransition::ViewReference source = m_transition.getSource();
    const CameraTransition::ViewReference target = m_transition.getTarget();
    m_transition.reset();
    m_nullView.m_transparencyActive = false;
    int next = inRange(m_activeIndex) ? m_activeIndex : 0;
    if (target.manager == this && inRange(target.index))
        next = target.index;
    else if (source.manager == this && inRange(source.index))
        next = source.index;
    if (!inRange(next)) {
        m_activeIndex = -1;
        m_activeView = &m_nullView;
        return true;
    }
    setActiveView(next, false, false);
    return true;
}

void ViewManager::destroyView(View* view) {
    if (!view) return;
    if (ParametersSetManager* sets = view->m_parametersSetManager) {
        sets->~ParametersSetManager();
        m_pool.deallocate(sets);
        view->m_parametersSetManager = nullptr;
    }
    view->~View();
    m_pool.deallocate(view);
}

View* ViewManager::appendView(View* view) {
    if (!view) return nullptr;
    view->reset();
    m_views.push_back(view);
    if (view->m_updateWhenInactive) m_alwaysUpdatedViewsChanged = true;
    if (m_views.size() == 1 && !m_updateAllViews) view->onViewActivate();
    return view;
}

ViewManager* ViewManager::createViewManager(vorn::VoXmlTreeIterator& it, Viewable* viewable,
                                            vorn::VoIAllocPool& pool) {
    void* memory = pool.allocate(sizeof(ViewManager), alignof(ViewManager));
    if (!memory) return nullptr;
    auto* manager = new (memory) ViewManager(pool);
    for (vorn::VoXmlTreeIterator element = it.enumChildren(vorn::VoXmlTreeNodeType::Element, "View");
         element.isValid(); ++element)
        manager->appendView(CameraFactory::createView(element, viewable, pool));
    manager->m_target = viewable;
    manager->setupAlternateCameras();
    manager->selectInitialView();
    return manager;
}

ViewManager* ViewManager::createViewManagerWithPaths(vorn::VoXmlTreeIterator& it, Viewable* viewable,
                                                     vorn::VoIAllocPool& pool) {
    return createViewManager(it, viewable, pool);
}

View* ViewManager::createView(vorn::VoXmlTreeIterator& it) {
    return appendView(CameraFactory::createView(it, nullptr, m_pool));
}

void ViewManager::setupAlternateCameras() {
    for (View* view : m_views) {
        for (int i = 0; i < 3; ++i) {
            const std::int32_t hash = view->m_alternateHashes[i];
            if (hash == 0) continue;
            view->m_alternates[i] = nullptr;
            view->m_alternateIndices[i] = -1;
            for (std::size_t j = 0; j < m_views.size(); ++j) {
                if (m_views[j]->getIdentifierHash() != hash) continue;
                view->m_alternates[i] = m_views[j];
                view->m_alternateIndices[i] = static_cast<std::int32_t>(j);
                view->m_alternateHashes[i] = m_views[j]->getIdentifierHash();
                break;
            }
        }
    }
}

void ViewManager::applyChaseCameraBehaviourSettings(int zone, std::int32_t control, CameraPath* path) {
    for (View* view : m_views) {
        if (view->getTypeID() != ChaseCameraView::m_typeID) continue;
        auto* chase = static_cast<ChaseCameraView*>(view);
        if (chase->m_controlLock) {
            chase->m_control = chase->m_previousControl = -1;
            chase->m_controlPath = chase->m_previousControlPath = nullptr;
            continue;
        }
        chase->m_previousControl = chase->m_control;
        chase->m_previousControlPath = chase->m_controlPath;
        const bool refused = control == 0 && !chase->allowsChaseControl0();
        chase->m_control = refused ? -1 : control;
        chase->m_controlPath = refused ? nullptr : path;
        const Vectormath::Aos::Vector3 position = chase->m_state.position;
        chase->m_controlStartPosition = chase->m_control == -1 ? position : Vectormath::Aos::Vector3(0.0f);
        chase->m_controlTimer = 0.0f;
        chase->m_controlAnchor = position;
    }
    m_chaseControlZone = zone;
    m_transitionsEnabled = control == -1;
}

void ViewManager::setSplitScreenMode(bool on, const OverrideCamerasControl& overrides) {
    for (View* view : m_views) {
        if (view->getTypeID() != ChaseCameraView::m_typeID) continue;
        auto* chase = static_cast<ChaseCameraView*>(view);
        chase->m_splitScreen = on;
        if (!on) continue;
        const CameraAdjustment* found = nullptr;
        for (const CameraAdjustment* adjustment : overrides.getSplitScreenList())
            if (adjustment->viewClass == ChaseCameraView::m_typeID) {
                found = adjustment;
                break;
            }
        if (!found || !chase->freeLookAllowed) {
            chase->m_splitScreen = false;
            continue;
        }
        chase->m_splitScreenAdjustment = *found;
        // Without a look-back view the camera sits further back and lower.
        if (!chase->m_alternates[0])
            chase->m_splitScreenAdjustment.position += Vectormath::Aos::Vector3(0.0f, -12.0f, 10.0f);
    }
}

void ViewManager::setEyefinityMode(bool on, const OverrideCamerasControl& overrides) {
    for (View* view : m_views) {
        if (view->getTypeID() != ChaseCameraView::m_typeID) continue;
        auto* chase = static_cast<ChaseCameraView*>(view);
        chase->m_multiMonitor = on;
        if (!on) continue;
        const CameraAdjustment* named = nullptr;
        const CameraAdjustment* unnamed = nullptr;
        for (const CameraAdjustment* adjustment : overrides.getEyefinityList()) {
            if (adjustment->viewClass != ChaseCameraView::m_typeID) continue;
            if (!named && std::strcmp(adjustment->name, chase->getIdentifier()) == 0) named = adjustment;
            if (adjustment->name[0] == '\0') unnamed = adjustment;
        }
        const CameraAdjustment* found = named ? named : unnamed;
        if (!found || !chase->freeLookAllowed) {
            chase->m_multiMonitor = false;
            continue;
        }
        chase->m_multiMonitorAdjustment = *found;
    }
}

View* ViewManager::cloneView(View* view, const Viewable*, bool flag) {
    if (!view) return nullptr;
    return appendView(view->clone(m_pool, flag));
}

View* ViewManager::getView(int index) const {
    View* view = inRange(index) ? m_views[static_cast<std::size_t>(index)] : nullptr;
    return view ? view : const_cast<NullCameraView*>(&m_nullView);
}

View* ViewManager::getView(const char* ident) const {
    if (!ident) return nullptr;
    const int index = indexOf(ident);
    return index < 0 ? nullptr : m_views[static_cast<std::size_t>(index)];
}

int ViewManager::indexOf(const View* view) const {
    for (std::size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i] == view) return static_cast<int>(i);
    return -1;
}

int ViewManager::indexOf(const char* ident) const { return ident ? indexOf(cameraNameHash(ident)) : -1; }

int ViewManager::indexOf(std::int32_t hash) const {
    for (std::size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i] && m_views[i]->getIdentifierHash() == hash) return static_cast<int>(i);
    return -1;
}

void ViewManager::setSource(Viewable* viewable) {
    for (View* view : m_views)
        if (view) view->setSource(viewable);
}

void ViewManager::setTarget(const Viewable* target, const Viewable* second) {
    m_target = target;
    for (View* view : m_views) {
        if (!view) continue;
        view->setTarget(target);
        view->m_secondTarget = second;
        view->reset();
    }
}

View* ViewManager::getCurrentView() const {
    if (m_alternateActive && m_alternateIndex >= 0 && m_alternateIndex < 3) {
        if (View* alternate = m_activeView->m_alternates[m_alternateIndex]) return alternate;
    }
    return m_activeView;
}

void ViewManager::setAlternateView(bool on, int index) {
    m_alternateActive = on;
    if (on) m_alternateIndex = index;
}

void ViewManager::setActiveView(int index, bool quiet, bool force) {
    const bool ignored = index < 0 || (index == m_activeIndex && !force) || !inRange(index);
    if (!ignored) {
        if (inRange(m_activeIndex) && !(quiet || m_updateAllViews || m_jumpedIn))
            getView(m_activeIndex)->onViewDeactivate();
        if (!(quiet && !force)) {
            View* next = getView(index);
            next->onViewActivate();
            next->updateActive(ViewUpdateInfo::Invalid);
        }
        m_jumpedIn = false;
        m_transition.reset();
        m_activeIndex = index;
    }
    m_activeView = getView(m_activeIndex);
}

void ViewManager::beginTransition(int index, bool deferred) {
    if (!inRange(index)) return;
    if (m_transitionsEnabled) {
        View* current = getCurrentView();
        if (current->m_transitionType == 1) {
            m_transition.setTransitionDuration(current->m_transitionDuration);
            m_transition.setTransitionStrength(current->m_transitionStrength);
            if (inRange(m_activeIndex)) m_transition.setView(this, m_activeIndex);
            m_transition.setView(this, index);
            return;
        }
        if (current->m_transitionType != 0) return;
    }
    if (!deferred) {
        setActiveView(index, false, false);
    } else if (inRange(m_activeIndex) && m_activeView->m_category == 0) {
        m_activeView->onViewDeactivate();
    }
}

void ViewManager::carryBlendedState() {
    const ViewStateDataBase& blended = m_transition.getBlendedState();
    m_nullView.m_state = blended;
    m_nullView.m_transparencyActive = true;
    m_nullView.updateVehiclesTransparency(blended.position, blended.orientation, blended.nearPlane, false,
                                          NullCameraView::s_transparency);
}

void ViewManager::setTransition(const CameraTransition& transition) {
    if (!m_transitionsEnabled) return;
    m_alternateActive = false;
    m_transition = transition;
    m_transition.update(0.0f);
    m_activeIndex = -1;
    m_activeView = &m_nullView;
    const View* target = m_transition.getTargetViewPointer();
    const View* source = m_transition.getSourceViewPointer();
    if (target) {
        vorn::voStrCopy(m_nullView.postProcess, target->m_postProcessInUse, View::kNameCapacity);
        m_nullView.m_interior = target->m_interior;
    }
    if (source) m_nullView.setSource(source->getSource());
    carryBlendedState();
}

void ViewManager::endTransition() {
    if (!m_transition.isActive()) return;
    m_activeIndex = m_transition.getSource().index;
    m_activeView = getView(m_activeIndex);
    m_transition.reset();
}

bool ViewManager::sourceInPlay(const View* view) {
    const Viewable* source = view ? view->getSource() : nullptr;
    const Vehicle* vehicle = source ? source->getVehicle() : nullptr;
    return vehicle && !vehicle->isRemovedFromPlay();
}

View* ViewManager::findNextValidCamera(bool cockpitOnly, bool& wrapped) const {
    int position = -1;
    for (int i = 0; i < 8 && position < 0; ++i)
        if (std::strcmp(m_activeView->getIdentifier(), s_changeViewOrder[i]) == 0) position = i;
    if (position < 0) return nullptr;
    for (int step = 1; step <= 8; ++step) {
        const int entry = (position + step) % 8;
        if (entry == 0) wrapped = true;
        if (cockpitOnly && !s_changeViewCockpit[entry]) continue;
        const int index = indexOf(cameraNameHash(s_changeViewOrder[entry]));
        if (index >= 0) return m_views[static_cast<std::size_t>(index)];
    }
    return nullptr;
}

bool ViewManager::nextView(bool includeHidden, bool cockpitOnly) {
    if (m_isReplayCameraManager || m_views.empty() || m_transition.isActive()) return true;
    bool wrapped = false;
    if (!includeHidden) {
        View* next = findNextValidCamera(cockpitOnly, wrapped);
        if (next && !next->isHidden && sourceInPlay(next)) {
            beginTransition(indexOf(next), false);
            return wrapped;
        }
    }
    const std::size_t count = m_views.size();
    const std::size_t visits = inRange(m_activeIndex) ? count - 1 : count;
    std::size_t i = static_cast<std::size_t>(m_activeIndex + 1);
    for (std::size_t visit = 0; visit < visits; ++visit, ++i) {
        if (i >= count) {
            i = 0;
            wrapped = true;
        }
        View* view = m_views[i];
        if (view && sourceInPlay(view) && (!view->isHidden || includeHidden)) {
            beginTransition(static_cast<int>(i), false);
            break;
        }
    }
    return wrapped;
}

void ViewManager::selectInitialView() {
    const std::int64_t frequency = vorn::voGetTickFrequencyHz();
    // Whole seconds and the rest apart: ticks times 1000 would overflow
    // after some months of uptime on a nanosecond counter.
    const std::int64_t ticks = vorn::voGetTickCount();
    m_randomSeed = frequency > 0 ? static_cast<std::uint32_t>(ticks / frequency * 1000 +
                                                              ticks % frequency * 1000 / frequency)
                                 : 0;
    for (std::size_t i = 0; i < m_views.size(); ++i) {
        if (m_views[i] && !m_views[i]->isHidden) {
            setActiveView(static_cast<int>(i), false, false);
            return;
        }
    }
}

void ViewManager::updateSingleView(const ViewUpdateInfo& info, View* view, bool active) {
    if (!view || view == &m_nullView || view->m_suppressed) return;
    const Viewable* source = view->getSource();
    if (source && source->getVehicle() && source->getVehicle()->isRemovedFromPlay()) return;
    ViewUpdateInfo own = info;
    own.timeScale = m_timeScale;
    view->update(own);
    if (active) view->updateActive(own);
}

void ViewManager::update(const ViewUpdateInfo& info) {
    View* current = getCurrentView();
    if (m_updateAllViews) {
        View* target = current;
        View* source = current;
        if (m_transition.isActive()) {
            target = const_cast<View*>(m_transition.getTargetViewPointer());
            source = const_cast<View*>(m_transition.getSourceViewPointer());
        }
        if ((target && target->isActive()) || (source && source->isActive())) {
            if (target) target->resetViewDataUpdatedFlag();
            if (source) source->resetViewDataUpdatedFlag();
        }
        for (View* view : m_views) updateSingleView(info, view, view == target || view == source);
    } else {
        updateSingleView(info, current, true);
        if (m_alwaysUpdatedViewsChanged) {
            m_alwaysUpdatedViews.clear();
            for (View* view : m_views)
                if (view && view->m_updateWhenInactive) m_alwaysUpdatedViews.push_back(view);
            m_alwaysUpdatedViewsChanged = false;
        }
        for (View* view : m_alwaysUpdatedViews) {
            if (view == current) continue;
            if (!view->isActive()) view->onViewActivate();
            updateSingleView(info, view, true);
        }
    }
    if (m_transition.isActive()) {
        m_transition.update(info.timeStep);
        if (m_transition.isActive()) {
            carryBlendedState();
        } else {
            m_nullView.m_transparencyActive = false;
            setActiveView(m_transition.getTarget().index, false, false);
        }
    }
}

// Alternates are held by pointer and by index: a view that goes is no
// longer anyone's alternate, and those behind it move down one place.
void ViewManager::removeFromList(std::size_t index) {
    View* gone = m_views[index];
    m_alwaysUpdatedViews.erase(std::remove(m_alwaysUpdatedViews.begin(), m_alwaysUpdatedViews.end(), gone),
                               m_alwaysUpdatedViews.end());
    m_views.erase(m_views.begin() + static_cast<std::ptrdiff_t>(index));
    // Blends here and in other managers keep to their views; another
    // manager's blend that loses one ends now (ours ends in deleteView).
    forEachLive([&](ViewManager* other) {
        if (other->m_transition.viewRemoved(this, static_cast<int>(index)) && other != this)
            other->settleBrokenTransition();
    });
    for (View* view : m_views) {
        if (!view) continue;
        for (int i = 0; i < 3; ++i) {
            if (view->m_alternates[i] == gone) view->m_alternates[i] = nullptr;
            view->m_alternateIndices[i] = view->m_alternates[i] ? indexOf(view->m_alternates[i]) : -1;
        }
    }
    destroyView(gone);
}

void ViewManager::deleteView(View* view) {
    const int index = indexOf(view);
    if (index < 0) return;
    const bool wasActive = index == m_activeIndex;
    if (wasActive) view->onViewDeactivate();
    removeFromList(static_cast<std::size_t>(index));
    if (m_transition.hasLostAView()) {
        // The blend's source or target went: it ends on what is left. The
        // active index is fixed first (the active view may be the source).
        if (wasActive)
            m_activeIndex = -1;
        else if (index < m_activeIndex)
            --m_activeIndex;
        settleBrokenTransition();
        return;
    }
    if (wasActive) {
        if (m_views.empty()) {
            m_activeIndex = -1;
            m_activeView = &m_nullView;
            return;
        }
        const int next = inRange(index) ? index : 0;
        if (!m_updateAllViews) getView(next)->onViewActivate();
        setActiveView(next, false, false);
    } else if (index < m_activeIndex) {
        --m_activeIndex;
        m_activeView = getView(m_activeIndex);
    }
}

void ViewManager::flush() {
    forEachLive([&](ViewManager* other) {
        if (other != this && other->m_transition.managerEnded(this)) other->settleBrokenTransition();
    });
    for (View* view : m_views) destroyView(view);
    m_views.clear();
    m_alwaysUpdatedViews.clear();
    m_transition.reset();
    m_activeIndex = -1;
    m_activeView = &m_nullView;
}

void ViewManager::reset() {
    for (View* view : m_views)
        if (view) view->reset();
    const View* active = inRange(m_activeIndex) ? m_views[static_cast<std::size_t>(m_activeIndex)] : nullptr;
    const View* source = m_transition.isActive() ? m_transition.getSourceViewPointer() : nullptr;
    for (std::size_t i = m_views.size(); i-- > 0;) {
        View* view = m_views[i];
        if (!view || !view->isCloned()) continue;
        removeFromList(i);
    }
    m_headViewIdent = "head-cam";
    m_headViewIndex = indexOf(m_headViewIdent);
    getView(m_headViewIndex)->m_updateWhenInactive = true;
    m_alwaysUpdatedViewsChanged = true;
    m_chaseControlZone = -1;
    // The view to come back to, found again after the clones went.
    int index = 0;
    if (source)
        index = indexOf(source);
    else if (active)
        index = indexOf(active);
    if (index < 0) index = 0;
    m_transition.reset();
    m_activeIndex = -1;
    setActiveView(index, false, false);
}

View* ViewManager::getRandomVehicleCamera(bool noHeadViews) {
    for (int tried = 0; tried < 5; ++tried) {
        const char* name = s_randomVehicleCameras[m_randomCameraCursor % 5];
        m_randomCameraCursor = (m_randomCameraCursor + 1) % 5;
        View* view = getView(name);
        if (view && (!noHeadViews || !view->m_headView)) return view;
    }
    return getView(0);
}

void ViewManager::setPhysicsWorld(vorn::VoPhysicsWorld* world) {
    // The collision proxies come with the rigid-body library; until then the
    // views get the world without them.
    m_physicsWorld = world;
    for (View* view : m_views)
        if (view) view->setPhysicsWorld(world, m_collisionBox, m_collisionSphere);
}

void ViewManager::setIsGameModeDriftAttack(bool on) {
    for (View* view : m_views)
        if (view) view->setIsGameModeDriftAttack(on);
}

void ViewManager::resetCameraBehaviour() {
    for (View* view : m_views)
        if (view) view->resetCameraBehaviour();
}

}  // namespace voRacing
