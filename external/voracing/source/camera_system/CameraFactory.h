#pragma once
// Turns one "View" element of the camera view XML into a view of the
// registered type: its identifier, alternates, change-of-view settings,
// flags, parameter sets and parameters.

#include <new>

#include "core/memory/VoIAllocPool.h"

namespace vorn {
class VoXmlTreeIterator;
}  // namespace vorn

namespace voRacing {

class View;
class Viewable;

// A view type of the factory's registry: its type text and how to make a
// view of it. Registrations link themselves in at start-up.
class IRegisterCameraView {
public:
    IRegisterCameraView();
    virtual ~IRegisterCameraView() = default;
    IRegisterCameraView(const IRegisterCameraView&) = delete;
    IRegisterCameraView& operator=(const IRegisterCameraView&) = delete;

    virtual const char* getTypeName() const = 0;
    // Null when the pool is full.
    virtual View* create(vorn::VoIAllocPool& pool) const = 0;
    virtual unsigned long getTypeSize() const = 0;
    const IRegisterCameraView* getNextView() const { return m_next; }

private:
    const IRegisterCameraView* m_next;
};

// The first registration (the last made); constant-initialised.
extern const IRegisterCameraView* g_rootRegisteredView;

template <class T>
class TRegisterCameraView : public IRegisterCameraView {
public:
    explicit TRegisterCameraView(const char* typeName) : m_typeName(typeName) {}
    const char* getTypeName() const override { return m_typeName; }
    View* create(vorn::VoIAllocPool& pool) const override {
        void* memory = pool.allocate(sizeof(T), alignof(T));
        return memory ? new (memory) T() : nullptr;
    }
    unsigned long getTypeSize() const override { return sizeof(T); }

private:
    const char* m_typeName;
};

class CameraFactory {
public:
    // Null without "type", for an unregistered type, for a "Chase" view
    // whose identifier has a "reverse" piece, or when the pool is full.
    static View* createView(vorn::VoXmlTreeIterator& view, Viewable* viewable, vorn::VoIAllocPool& pool);
    // The registration of that type name (any case), or null.
    static const IRegisterCameraView* findType(const char* typeName);
    // "true"/"1" and "false"/"0" in any case; other text keeps `value`.
    static void readBool(const char* text, bool& value);
    // A number that parses whole; other text keeps `value`.
    static void readFloat(const char* text, float& value);
};

}  // namespace voRacing
