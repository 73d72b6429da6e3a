#include "ZNDX/Core/PDataType.h"

#include <cstring>

namespace ZNDX {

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
const PRenderDataType kRenderTypes[] = {
    {"ScreenVertex", false}, {"WorldVertex", false}, {"WorldNormal", false}, {"SkinnableVertex", false},
    {"SkinnableNormal", false}, {"SkinnableTangent", false}, {"SkinnableBinormal", false},
    {"SkinWeights", false}, {"SkinIndices", false}, {"Vertex", false}, {"Normal", false}, {"ST", false},
    {"Color", false}, {"Tangent", false}, {"Binormal", false}, {"TriangleVertexIndex", false},
    {"TriangleEdgeIndex", false}, {"EdgeVertexIndex", false}, {"EdgeFaceIndex", false},
    {"BoundaryTriangleVertexIndex", false}, {"Instanced0", true}, {"Instanced1", true}, {"Instanced2", true},
    {"Instanced3", true}, {"Instanced4", true}, {"Instanced5", true}, {"Instanced6", true},
};

}  // namespace

const PDataType* PDataType::getById(PTypeID id) { return id < s_builtInCount ? &kBuiltIn[id] : nullptr; }

PTypeID PDataType::getIdByName(const char* name) {
    if (name)
        for (PTypeID id = 0; id < s_builtInCount; ++id)
            if (std::strcmp(kBuiltIn[id].name, name) == 0) return id;
    return s_builtInCount;
}

const PRenderDataType* PRenderDataType::find(const char* name) {
    if (name)
        for (const PRenderDataType& type : kRenderTypes)
            if (std::strcmp(type.name, name) == 0) return &type;
    return nullptr;
}

}  // namespace ZNDX
