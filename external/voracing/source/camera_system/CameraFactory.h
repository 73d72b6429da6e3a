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

class CameraFactory {
public:
    using Creator = View* (*)(vorn::VoIAllocPool& pool);

    // A view type, linked into the registry when constructed (view types
    // register from static initialisers).
    class Registration {
    public:
        Registration(const char* typeName, Creator create);
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        const char* getTypeName() const { return m_typeName; }
        View* create(vorn::VoIAllocPool& pool) const { return m_create(pool); }
        const Registration* getNext() const { return m_next; }

    private:
        const char* m_typeName;
        Creator m_create;
        Registration* m_next;
    };

    // Null without "type", for an unregistered type, for a "Chase" view
    // whose identifier has a "reverse" piece, or when the pool is full.
    static View* createView(vorn::VoXmlTreeIterator& view, Viewable* viewable, vorn::VoIAllocPool& pool);
    // The registration of that type name (any case), or null.
    static const Registration* findType(const char* typeName);
    // "true"/"1" and "false"/"0" in any case; other text keeps `value`.
    static void readBool(const char* text, bool& value);
    // A number that parses whole; other text keeps `value`.
    static void readFloat(const char* text, float& value);

private:
    static Registration* s_first;
};

// Makes a view of type T from the pool; null when it is full.
template <class T>
View* createViewOfType(vorn::VoIAllocPool& pool) {
    void* memory = pool.allocate(sizeof(T), alignof(T));
    return memory ? new (memory) T() : nullptr;
}

}  // namespace voRacing
