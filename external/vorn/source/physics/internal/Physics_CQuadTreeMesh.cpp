#include "physics/internal/Physics_CQuadTreeMesh.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/kernel/VoLog.h"
#include "physics/internal/Physics_IntersectionUnit.h"
#include "physics/internal/Physics_Material.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_QuadTreeCommon.h"
#include "physics/internal/Physics_TriDummy.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_World.h"

namespace Physics {

using namespace QuadTreeCommon;

namespace {

constexpr unsigned kEmptyLeaf = PhysicsGeometry_CQuadTreeMesh::kEmptyLeaf;
constexpr unsigned kLeafBit = PhysicsGeometry_CQuadTreeMesh::kLeafBit;
using Walks = MeshWalks<PhysicsGeometry_CQuadTreeMesh>;

struct Range {
    std::uint64_t begin, end;
};
bool overlaps(const Range& a, const Range& b) { return a.begin < b.end && b.begin < a.end; }

}  // namespace

void CQuadTreeTriangle::getVertexPointers(const CQuadTreeHeader* header, CQuadTreeVertex* out[3]) const {
    auto* base = reinterpret_cast<std::uint8_t*>(const_cast<CQuadTreeHeader*>(header)) +
                 loadLE32(header, kVertexOffsetAt);
    const unsigned p0 = baseIndex();
    out[0] = reinterpret_cast<CQuadTreeVertex*>(base + 8u * p0);
    out[1] = reinterpret_cast<CQuadTreeVertex*>(base + 8u * (p0 + delta1()));
    out[2] = reinterpret_cast<CQuadTreeVertex*>(base + 8u * (p0 + delta2()));
}

int CQuadTreeNode::getPolyIndexList(const CQuadTreeHeader* header, int* indices, int& count, int& firstWord) const {
    count = 0;
    firstWord = 0;
    const unsigned v = loadBE24(bytes);
    if (v < kLeafBit || v == kEmptyLeaf) return -1;
    const std::uint32_t start = loadLE32(header, kLeafListOffsetAt) + (v & 0x7FFFFFu);
    const std::uint8_t* p = reinterpret_cast<const std::uint8_t*>(header) + start;
    firstWord = int(loadBE24(p));
    const int first = firstWord & 0x7FFFFF;
    indices[count++] = first;
    if (firstWord & 0x800000) return -1;
    std::uint32_t at = 3;
    while (count < 256) {
        const unsigned entry = loadBE16(p + at);
        at += 2;
        indices[count++] = first + int(entry & 0x7FFFu);
        if (entry & 0x8000u) return -1;
    }
    return int(start + at);
}

bool PhysicsGeometry_CQuadTreeMesh::validateStoredBlock(const void* data, std::int32_t dataSize, const char** why, int* depth) {
    const char* scratch = nullptr;
    const char*& fault = why != nullptr ? *why : scratch;
    fault = nullptr;
    if (data == nullptr) return fault = "no block", false;
    if (dataSize < 0 || std::uint32_t(dataSize) < kHeaderFixedBytes) return fault = "shorter than its header", false;
    const auto* b = static_cast<const std::uint8_t*>(data);
    const std::uint64_t size = std::uint32_t(dataSize);
    float bounds[6];
    std::memcpy(bounds, b, sizeof bounds);
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(bounds[i]) || !std::isfinite(bounds[i + 3]) || bounds[i] > bounds[i + 3])
            return fault = "bounds not finite or minimum above maximum", false;
    const std::int32_t triangleCount = std::int32_t(loadLE32(b, kTriangleCountAt));
    const std::int32_t vertexCount = std::int32_t(loadLE32(b, kVertexCountAt));
    const std::int32_t materialCount = std::int32_t(loadLE32(b, kMaterialCountAt));
    if (triangleCount <= 0 || vertexCount <= 0 || materialCount <= 0) return fault = "a count not positive", false;
    const std::uint64_t headerEnd = kMaterialsAt + 4u * std::uint64_t(materialCount);
    if (headerEnd > size) return fault = "material table past the block", false;
    const std::uint64_t triangles = std::uint64_t(triangleCount), vertices = std::uint64_t(vertexCount);
    const Range vertexArea{loadLE32(b, kVertexOffsetAt), loadLE32(b, kVertexOffsetAt) + 8u * vertices};
    const Range triangleArea{loadLE32(b, kTriangleOffsetAt), loadLE32(b, kTriangleOffsetAt) + 7u * triangles};
    const std::uint64_t nodeOffset = loadLE32(b, kNodeOffsetAt);
    const std::uint64_t leafListOffset = loadLE32(b, kLeafListOffsetAt);
    if (vertexArea.begin < headerEnd || vertexArea.end > size) return fault = "vertex array outside the block", false;
    if (triangleArea.begin < headerEnd || triangleArea.end > size)
        return fault = "triangle array outside the block", false;
    if (nodeOffset < headerEnd || nodeOffset + 3 > size) return fault = "node array outside the block", false;
    for (std::uint64_t t = 0; t < triangles; ++t) {
        const auto* r = reinterpret_cast<const CQuadTreeTriangle*>(b + triangleArea.begin + 7 * t);
        if (r->baseIndex() + r->delta1() >= vertices || r->baseIndex() + r->delta2() >= vertices)
            return fault = "vertex index past the vertex count", false;
        if (r->materialSlot() >= unsigned(materialCount)) return fault = "material slot past the table", false;
    }

    // Children lie after their parent and every node has one parent: a
    // tree, so the walks end and visit each node once.
    const std::uint64_t nodeCount = (size - nodeOffset) / 3;
    std::vector<std::uint8_t> reachedAt(nodeCount, 0);
    struct Item {
        std::uint64_t index;
        int depth;
    };
    Item stack[4 * kMaxTreeDepth + 8];
    int top = 0, deepest = 1;
    stack[top++] = {0, 1};
    while (top > 0) {
        const Item item = stack[--top];
        if (item.index >= nodeCount) return fault = "node outside the block", false;
        if (reachedAt[item.index] != 0) return fault = "node reached from two parents", false;
        reachedAt[item.index] = 1;
        if (item.depth > deepest) deepest = item.depth;
        const std::uint64_t at = nodeOffset + 3u * item.index;
        if (overlaps(Range{at, at + 3}, triangleArea)) return fault = "node overlaps the triangle array", false;
        const unsigned v = loadBE24(b + at);
        if (v == kEmptyLeaf) continue;
        if (v < kLeafBit) {
            if (v <= item.index) return fault = "child link not pointing forward", false;
            if (item.depth >= kMaxTreeDepth) return fault = "tree deeper than the walks allow", false;
            if (v + 4 > nodeCount) return fault = "children outside the block", false;
            for (unsigned c = 0; c < 4; ++c) stack[top++] = {v + c, item.depth + 1};
            continue;
        }
        std::uint64_t pos = leafListOffset + (v & 0x7FFFFFu);
        if (pos < headerEnd || pos + 3 > size) return fault = "leaf list outside the block", false;
        const std::uint64_t listStart = pos;
        const unsigned word = loadBE24(b + pos);
        const std::uint64_t first = word & 0x7FFFFFu;
        pos += 3;
        if (first >= triangles) return fault = "leaf lists a triangle past the count", false;
        if ((word & 0x800000u) == 0) {
            for (;;) {
                if (pos + 2 > size) return fault = "leaf list runs off the block", false;
                const unsigned entry = loadBE16(b + pos);
                pos += 2;
                if (first + (entry & 0x7FFFu) >= triangles) return fault = "leaf lists a triangle past the count", false;
                if (entry & 0x8000u) break;
            }
        }
        if (overlaps(Range{listStart, pos}, triangleArea)) return fault = "leaf list overlaps the triangles", false;
    }
    if (depth != nullptr) *depth = deepest;
    return true;
}

PhysicsGeometry_CQuadTreeMesh::PhysicsGeometry_CQuadTreeMesh(PhysicsGeometry_CQuadTreeMeshInit* init)
    : PhysicsGeometry(init != nullptr ? &init->geometryInit : nullptr, Geometry_CQuadTreeMesh) {
    if (init == nullptr) return;
    m_dataSize = init->dataSize;
    const char* why = nullptr;
    int depth = 0;
    if (!validateStoredBlock(init->data, init->dataSize, &why, &depth)) {
        vorn::voTrace("Collision mesh \"%s\" refused (%d bytes): %s\n", init->name != nullptr ? init->name : "(unnamed)",
                      int(init->dataSize), why);
        return;
    }
    m_data = static_cast<CQuadTreeHeader*>(init->data);
    m_treeDepth = depth;
    prepare();
}

void PhysicsGeometry_CQuadTreeMesh::prepare() {
    auto* b = reinterpret_cast<std::uint8_t*>(m_data);
    m_triangleCount = loadLE32(b, kTriangleCountAt);
    m_vertexCount = loadLE32(b, kVertexCountAt);
    m_materialCount = loadLE32(b, kMaterialCountAt);
    m_vertices = b + loadLE32(b, kVertexOffsetAt);
    m_triangles = b + loadLE32(b, kTriangleOffsetAt);
    m_nodes = b + loadLE32(b, kNodeOffsetAt);
    m_leafLists = b + loadLE32(b, kLeafListOffsetAt);

    const PhysicsMaterialManager* manager = m_world != nullptr ? m_world->m_materialManager : nullptr;
    for (std::uint32_t i = 0; i < m_materialCount; ++i) {
        const std::uint32_t code = loadLE32(b, kMaterialsAt + 4u * i);
        storeLE32(b, kMaterialsAt + 4u * i,
                  manager != nullptr ? manager->getMaterialIndex(manager->findMaterialFromFourCC(code)) : 0u);
    }

    float bounds[6];
    std::memcpy(bounds, b, sizeof bounds);
    m_scale = Vector4((bounds[3] - bounds[0]) * 5.9604645e-8f, (bounds[4] - bounds[1]) * 1.5258789e-5f,
                      (bounds[5] - bounds[2]) * 5.9604645e-8f, 1.0f);
    m_offset = Vector4(bounds[0], bounds[1], bounds[2], 0.0f);
    m_scaleCopy = m_scale;
    m_offsetCopy = m_offset;
    m_boundsMin = Vector4(bounds[0], bounds[1], bounds[2], 1.0f);
    m_boundsMax = Vector4(bounds[3], bounds[4], bounds[5], 1.0f);
    m_rootSpan = {bounds[0], bounds[2], bounds[3], bounds[5]};

    setFlag(kNoWalls, true);
    for (std::uint32_t t = 0; t < m_triangleCount; ++t) {
        Vector4 p[3];
        triangleVertices(triangleRecord(t), p);
        if (isWallTriangle(p)) {
            setFlag(kNoWalls, false);
            break;
        }
    }
}

unsigned long PhysicsGeometry_CQuadTreeMesh::getSize(unsigned long alignment) {
    return PhysicsWorld::padSize(sizeof(PhysicsGeometry_CQuadTreeMesh), alignment);
}

Vector4 PhysicsGeometry_CQuadTreeMesh::extractVertexPosition(const CQuadTreeVertex* vertex) const {
    return Walks::extractVertexPosition(*this, vertex);
}

const CQuadTreeTriangle* PhysicsGeometry_CQuadTreeMesh::triangleRecord(std::uint32_t index) const {
    return Walks::triangleRecord(*this, index);
}

bool PhysicsGeometry_CQuadTreeMesh::ownsTriangle(const void* record) const {
    return Walks::ownsTriangle(*this, record);
}

void PhysicsGeometry_CQuadTreeMesh::triangleVertices(const CQuadTreeTriangle* t, Vector4 out[3]) const {
    Walks::triangleVertices(*this, t, out);
}

Vector4 PhysicsGeometry_CQuadTreeMesh::faceNormal(const CQuadTreeTriangle* t) const {
    return Walks::faceNormal(*this, t);
}

const PhysicsMaterial* PhysicsGeometry_CQuadTreeMesh::getMaterial(const CQuadTreeTriangle* t) const {
    return Walks::getMaterial(*this, t);
}

template <typename Visit>
void PhysicsGeometry_CQuadTreeMesh::forEachLeafTriangle(unsigned v, Visit&& visit) const {
    const std::uint8_t* p = m_leafLists + (v & 0x7FFFFFu);
    const unsigned word = loadBE24(p);
    const std::uint32_t first = word & 0x7FFFFFu;
    p += 3;
    std::uint32_t batch[256];
    unsigned n = 0;
    batch[n++] = first;
    bool more = (word & 0x800000u) == 0;
    for (;;) {
        while (more && n < 256) {
            const unsigned entry = loadBE16(p);
            p += 2;
            batch[n++] = first + (entry & 0x7FFFu);
            more = (entry & 0x8000u) == 0;
        }
        for (unsigned i = 0; i < n; ++i)
            if (!visit(batch[i])) return;
        if (!more) return;
        n = 0;
    }
}

void PhysicsGeometry_CQuadTreeMesh::calculateAABB(const PhysicsGeometry* geometry, const Matrix4* world,
                                                  Vector4* out) {
    const auto* mesh = static_cast<const PhysicsGeometry_CQuadTreeMesh*>(geometry);
    if (mesh->m_data == nullptr) return;
    boundsOfBox(mesh->m_boundsMin, mesh->m_boundsMax, mesh->m_shellThickness, world, out);
}

bool PhysicsGeometry_CQuadTreeMesh::rayCast(const PhysicsGeometry* geometry, const Vector4* from, const Vector4* to,
                                            Vector4* normal, float* fraction, float* depth,
                                            const PhysicsMaterial** material) {
    const auto* mesh = static_cast<const PhysicsGeometry_CQuadTreeMesh*>(geometry);
    return Walks::rayCast(*mesh, from, to, normal, fraction, depth, material);
}

bool PhysicsGeometry_CQuadTreeMesh::performCollisionQuery(const PhysicsGeometry* other, const Matrix4* otherWorld,
                                                          Matrix4* otherInMesh, const Vector4* motion,
                                                          PhysicsIntersectionUnit* unit, bool use2D) const {
    return Walks::performCollisionQuery(*this, other, otherWorld, otherInMesh, motion, unit, use2D);
}

bool PhysicsGeometry_CQuadTreeMesh::fillTriangleBuffer(const Vector4 box[2], Vector4* triangles,
                                                       const PhysicsMaterial** materials, bool* overlapsVertically,
                                                       bool& anyOverlapsVertically, unsigned& count, unsigned capacity,
                                                       PhysicsIntersectionUnit* unit) const {
    return Walks::fillTriangleBuffer(*this, box, triangles, materials, overlapsVertically, anyOverlapsVertically, count,
                                     capacity, unit);
}

bool PhysicsGeometry_CQuadTreeMesh::generateTriangleCache(TriangleCache* cache, float, PhysicsIntersectionUnit* unit) {
    return Walks::generateTriangleCache(*this, cache, unit);
}

bool PhysicsGeometry_CQuadTreeMesh::generateTriangleCache(TriangleCache* cache) {
    return Walks::generateTriangleCache(*this, cache);
}

bool PhysicsGeometry_CQuadTreeMesh::fastHeightCheck(float x, float z, float& height, CQuadTreeTriangle** triangle,
                                                    Vector4& normal) const {
    return Walks::fastHeightCheck(*this, x, z, height, triangle, normal);
}

bool PhysicsGeometry_CQuadTreeMesh::collideWithPoint(const PhysicsGeometry* geometry, const Vector4* point,
                                                     Vector4* pushDirection, Vector4* normal, float* depth,
                                                     QuadTreeTriangle** triangleCache, PhysicsIntersectionUnit* unit) {
    const auto* mesh = static_cast<const PhysicsGeometry_CQuadTreeMesh*>(geometry);
    return Walks::collideWithPoint(*mesh, point, pushDirection, normal, depth, triangleCache, unit);
}

int PhysicsGeometry_CQuadTreeMesh::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings,
                                                    int maxCrossings, PhysicsIntersectionUnit* unit) {
    return Walks::findRayCrossings(*this, origin, direction, crossings, maxCrossings, unit);
}

}  // namespace Physics
