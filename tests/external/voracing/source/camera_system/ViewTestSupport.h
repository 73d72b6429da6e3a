#pragma once
// Views for the manager, transition and controller tests: least chase views
// allocated from the pool the manager frees them to, each riding on a car
// of its own unless told otherwise.

#include <memory>
#include <new>
#include <vector>

#include "Vehicle.h"
#include "Viewable.h"
#include "camera_system/ChaseCameraView.h"
#include "camera_system/ViewManager.h"
#include "core/memory/VoMemorySystem.h"

namespace camtest {

inline vorn::VoIAllocPool& viewPool() { return *vorn::VoMemorySystem::getSingleton(); }

struct Car {
    Car() { viewable.setVehicle(vehicle); }
    voRacing::Vehicle vehicle;
    voRacing::Viewable viewable;
};

inline voRacing::ChaseCameraView* newView(const char* ident, const voRacing::Viewable* source = nullptr) {
    void* memory = viewPool().allocate(sizeof(voRacing::ChaseCameraView), alignof(voRacing::ChaseCameraView));
    auto* view = new (memory) voRacing::ChaseCameraView();
    view->setIdentifier(ident);
    view->setSource(source);
    return view;
}

inline voRacing::ChaseCameraView* chase(voRacing::ViewManager& manager, int index) {
    return static_cast<voRacing::ChaseCameraView*>(manager.getView(index));
}

}  // namespace camtest
