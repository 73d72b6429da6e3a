#include "camera_system/CameraFactory.h"

#include <cstdlib>
#include <cstring>

#include "camera_system/CameraParameterReader.h"
#include "camera_system/CameraText.h"
#include "camera_system/ParametersSetManager.h"
#include "camera_system/View.h"
#include "core/xml/VoXmlTree.h"

namespace voRacing {

const IRegisterCameraView* g_rootRegisteredView = nullptr;

IRegisterCameraView::IRegisterCameraView() : m_next(g_rootRegisteredView) { g_rootRegisteredView = this; }

const IRegisterCameraView* CameraFactory::findType(const char* typeName) {
    for (const IRegisterCameraView* r = g_rootRegisteredView; r; r = r->getNextView())
        if (cameraTextEqualNoCase(r->getTypeName(), typeName)) return r;
    return nullptr;
}

void CameraFactory::readBool(const char* text, bool& value) {
    if (!text) return;
    if (cameraTextEqualNoCase(text, "true") || std::strcmp(text, "1") == 0) value = true;
    else if (cameraTextEqualNoCase(text, "false") || std::strcmp(text, "0") == 0) value = false;
}

void CameraFactory::readFloat(const char* text, float& value) {
    if (!text || !*text) return;
    char* end = nullptr;
    const float parsed = std::strtof(text, &end);
    if (end && *end == '\0') value = parsed;
}

namespace {

// Whether one of the "_"-separated pieces of the (cut) identifier is
// exactly "reverse".
bool hasReversePiece(const char* ident) {
    char copy[View::kNameCapacity];
    std::strncpy(copy, ident, sizeof copy - 1);
    copy[sizeof copy - 1] = '\0';
    for (const char* piece = copy;;) {
        const char* end = std::strchr(piece, '_');
        const std::size_t length = end ? static_cast<std::size_t>(end - piece) : std::strlen(piece);
        if (length == 7 && std::strncmp(piece, "reverse", 7) == 0) return true;
        if (!end) return false;
        piece = end + 1;
    }
}

}  // namespace

View* CameraFactory::createView(vorn::VoXmlTreeIterator& element, Viewable* viewable, vorn::VoIAllocPool& pool) {
    const char* ident = element.getAttribute("ident");
    const char* type = element.getAttribute("type");
    const char* alternates[3] = {element.getAttribute("reverseCamera"), element.getAttribute("leftCamera"),
                                 element.getAttribute("rightCamera")};
    bool hidden = false;
    bool spectator = false;
    float duration = 0.0f;
    float strength = 0.0f;
    readBool(element.getAttribute("hidden"), hidden);
    readBool(element.getAttribute("spectator"), spectator);
    readFloat(element.getAttribute("transitionDuration"), duration);
    if (duration == 0.0f) readFloat(element.getAttribute("transitionSpeed"), duration);
    readFloat(element.getAttribute("transitionStrength"), strength);

    if (!type) return nullptr;
    // Only the exact type text: a "chase" view may be a reverse one.
    if (std::strcmp(type, "Chase") == 0 && ident && hasReversePiece(ident)) return nullptr;
    const IRegisterCameraView* registration = findType(type);
    if (!registration) return nullptr;
    View* view = registration->create(pool);
    if (!view) return nullptr;
    if (view->getSource() != viewable) view->setSource(viewable);

    if (ident) view->setIdentifier(ident);
    view->m_transitionType = 0;
    view->m_transitionDirection = 2;
    view->m_transitionDuration = duration;
    view->m_transitionStrength = strength;
    for (int i = 0; i < 3; ++i)
        if (alternates[i]) view->m_alternateHashes[i] = cameraNameHash(alternates[i]);
    view->isHidden = hidden;
    view->isLocked = hidden;
    view->isSpectator = spectator;

    ParametersSetManager* sets = nullptr;
    if (void* memory = pool.allocate(sizeof(ParametersSetManager), alignof(ParametersSetManager))) {
        sets = new (memory) ParametersSetManager(pool);
        sets->initialize(element);
        if (!sets->hasSets()) {
            sets->deinitialize();
            sets->~ParametersSetManager();
            pool.deallocate(sets);
            sets = nullptr;
        }
    }
    view->m_parametersSetManager = sets;
    {
        CameraParameterReader reader(element, sets, 3);
        view->serialiseParameters(reader);
    }
    if (sets) sets->releaseElement();
    return view;
}

}  // namespace voRacing
