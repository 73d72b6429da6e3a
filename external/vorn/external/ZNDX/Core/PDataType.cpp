#include "ZNDX/Core/PDataType.h"

#include <cstring>

namespace ZNDX {

PRenderDataType* PRenderDataType::s_types = nullptr;

namespace {

const PDataType kBuiltIn[PDataType::s_builtInCount] = {
    {"float", 4, 1, 0},   {"float2", 4, 2, 0},  {"float3", 4, 3, 0},  {"float4", 4, 4, 0},
    {"uint", 4, 1, 4},    {"uint2", 4, 2, 4},   {"uint3", 4, 3, 4},   {"uint4", 4, 4, 4},
    {"short", 2, 1, 8},   {"short2", 2, 2, 8},  {"short3", 2, 3, 8},  {"short4", 2, 4, 8},
    {"ushort", 2, 1, 12}, {"ushort2", 2, 2, 12}, {"ushort3", 2, 3, 12}, {"ushort4", 2, 4, 12},
    {"uchar", 1, 1, 16},  {"uchar2", 1, 2, 16}, {"uchar3", 1, 3, 16}, {"uchar4", 1, 4, 16},
    {"int", 4, 1, 20},    {"int2", 4, 2, 20},   {"int3", 4, 3, 20},   {"int4", 4, 4, 20},
    {"half", 2, 1, 24},   {"half2", 2, 2, 24},  {"half3", 2, 3, 24},  {"half4", 2, 4, 24},
    {"char", 1, 1, 28},   {"float3x4", 4, 12, 0}, {"float4x4", 4, 16, 0}, {"char4n", 1, 4, 28},
    {"hend3n", 4, 1, 32}, {"uint_color_argb", 4, 1, 4}, {"uhend3", 4, 1, 32}, {"uchar4n", 1, 4, 16},
};

// Registered at start-up in this order; the game adds its instanced types.
PRenderDataType kRenderTypes[] = {
    PRenderDataType{"ScreenVertex"}, PRenderDataType{"WorldVertex"}, PRenderDataType{"WorldNormal"},
    PRenderDataType{"SkinnableVertex"}, PRenderDataType{"SkinnableNormal"}, PRenderDataType{"SkinnableTangent"},
    PRenderDataType{"SkinnableBinormal"}, PRenderDataType{"SkinWeights"}, PRenderDataType{"SkinIndices"},
    PRenderDataType{"Vertex"}, PRenderDataType{"Normal"}, PRenderDataType{"ST"}, PRenderDataType{"Color"},
    PRenderDataType{"Tangent"}, PRenderDataType{"Binormal"}, PRenderDataType{"TriangleVertexIndex"},
    PRenderDataType{"TriangleEdgeIndex"}, PRenderDataType{"EdgeVertexIndex"}, PRenderDataType{"EdgeFaceIndex"},
    PRenderDataType{"BoundaryTriangleVertexIndex"}, PRenderDataType{"Face"}, PRenderDataType{"ScreenPos"},
    PRenderDataType{"Instanced0", true},
    PRenderDataType{"Instanced1", true}, PRenderDataType{"Instanced2", true}, PRenderDataType{"Instanced3", true},
    PRenderDataType{"Instanced4", true}, PRenderDataType{"Instanced5", true}, PRenderDataType{"Instanced6", true},
};

const PRenderDataType* findRegistered(const char* name) {
    if (name)
        for (const PRenderDataType* type = PRenderDataType::s_types; type; type = type->next)
            if (std::strcmp(type->name, name) == 0) return type;
    return nullptr;
}

// The library's own types are there before any look-up, whichever static
// initialiser asks first.
void ensureBuiltIns() {
    static const bool s_registered = [] {
        for (PRenderDataType& type : kRenderTypes)
            if (!findRegistered(type.name)) {
                type.next = PRenderDataType::s_types;
                PRenderDataType::s_types = &type;
            }
        return true;
    }();
    (void)s_registered;
}

}  // namespace

const PDataType* PDataType::getById(PTypeID id) { return id < s_builtInCount ? &kBuiltIn[id] : nullptr; }

PTypeID PDataType::getIdByName(const char* name) {
    if (name)
        for (PTypeID id = 0; id < s_builtInCount; ++id)
            if (std::strcmp(kBuiltIn[id].name, name) == 0) return id;
    return s_builtInCount;
}

PResult PRenderDataType::registerRenderDataType(PRenderDataType& type) {
    if (!type.name) return PRESULT_BAD_DATA;
    ensureBuiltIns();
    if (findRegistered(type.name)) return PRESULT_ALREADY_EXISTS;
    type.next = s_types;
    s_types = &type;
    return PRESULT_OK;
}

const PRenderDataType* PRenderDataType::find(const char* name) {
    ensureBuiltIns();
    return findRegistered(name);
}

PResult PRenderDataType::registerBuiltInTypes() {
    ensureBuiltIns();
    for (PRenderDataType& type : kRenderTypes)
        if (!findRegistered(type.name)) registerRenderDataType(type);
    return PRESULT_OK;
}

}  // namespace ZNDX
