#pragma once
// Component types of vertex and index data, by id (the index in the
// built-in table), and the render types that say what a stream means.

#include <cstdint>

#include "ZNDX/Core/PResult.h"

namespace ZNDX {

using PTypeID = std::uint32_t;

struct PDataType {
    const char* name;
    std::uint8_t componentSize;
    std::uint8_t componentCount;
    std::uint8_t kind;

    unsigned getSize() const { return unsigned(componentSize) * componentCount; }

    static constexpr PTypeID s_builtInCount = 36;
    // The built-in type of that id, or null.
    static const PDataType* getById(PTypeID id);
    // The id of the built-in type of that name, or s_builtInCount.
    static PTypeID getIdByName(const char* name);
};

// What a stream means (vertex, normal, ...), registered by name.
class PRenderDataType {
public:
    constexpr explicit PRenderDataType(const char* name, bool instanced = false) : name(name), instanced(instanced) {}
    PRenderDataType(const PRenderDataType&) = delete;
    PRenderDataType& operator=(const PRenderDataType&) = delete;

    // 17 for a null name, 18 when the name is registered.
    static PResult registerRenderDataType(PRenderDataType& type);
    // The registered type of that name, or null.
    static const PRenderDataType* find(const char* name);
    // Registers the start-up types whose names are not registered yet.
    static PResult registerBuiltInTypes();

    static PRenderDataType* s_types;

    PRenderDataType* next = nullptr;
    const char* name;
    bool instanced;
};

// The compact stream description callers give to build interleaved blocks.
struct PRenderStreamDefinition {
    PTypeID dataType;
    const PRenderDataType* renderType;
};

}  // namespace ZNDX
