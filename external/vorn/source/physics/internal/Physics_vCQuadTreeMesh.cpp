#include "physics/internal/Physics_vCQuadTreeMesh.h"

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

constexpr unsigned kEmptyLeaf = PhysicsGeometry_vCQuadTreeMesh::kEmptyLeaf;
constexpr unsigned kLeafBit = PhysicsGeometry_vCQuadTreeMesh::kLeafBit;
using Walks = MeshWalks<PhysicsGeometry_vCQuadTreeMesh>;

unsigned storedBaseIndex(const std::uint8_t* t, bool sixteen) {
    return sixteen ? (((t[0] & 0x3Fu) << 4) | (t[1] >> 4)) : ((unsigned(t[0]) << 2) | (t[1] >> 6));
}

// '*' and '+' in the top byte name the same material, '*' with its first edge marked.
std::uint32_t foldEdgeMark(std::uint32_t code) { return (code >> 24) == 0x2A ? (code & 0x00FFFFFFu) | 0x2B000000u : code; }

int foldedMaterials(const std::uint32_t codes[16], std::uint32_t unique[16], int slots[16]) {
    int count = 1;
    unique[0] = foldEdgeMark(codes[0]);
    slots[0] = 0;
    for (int i = 1; i < 16; ++i) {
        const std::uint32_t c = foldEdgeMark(codes[i]);
        int found = -1;
        for (int k = count - 1; k >= 0; --k)
            if (unique[k] == c) {
                found = k;
                break;
            }
        if (found < 0) {
            unique[count] = c;
            found = count++;
        }
        slots[i] = found;
    }
    return count;
}

struct Range {
    std::uint64_t begin, end;
};
bool overlaps(const Range& a, const Range& b) { return a.begin < b.end && b.begin < a.end; }

}  // namespace

void vCQuadTreeTriangle::getVertexPointers(const vCQuadTreeHeader* header, vCQuadTreeVertex* out[3]) const {
    auto* base = reinterpret_cast<std::uint8_t*>(const_cast<vCQuadTreeHeader*>(header)) +
                 loadLE32(header, kVertexOffsetAt);
    const unsigned p0 = baseIndex();
    out[0] = reinterpret_cast<vCQuadTreeVertex*>(base + 8u * p0);
    out[1] = reinterpret_cast<vCQuadTreeVertex*>(base + 8u * (p0 + bytes[2]));
    out[2] = reinterpret_cast<vCQuadTreeVertex*>(base + 8u * (p0 + bytes[3]));
}

void vCQuadTreeTriangle::getVertexPointers(const vCQuadTreeHeader* header, vCQuadTreeVertex* out[3],
                                           int& flags) const {
    getVertexPointers(header, out);
    flags = edgeFlags();
}

bool PhysicsGeometry_vCQuadTreeMesh::validateStoredBlock(const void* data, std::int32_t dataSize, const char** why, int* depth) {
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
    const std::int32_t storedTriangles = std::int32_t(loadLE32(b, kTriangleCountAt));
    const std::int32_t storedVertices = std::int32_t(loadLE32(b, kVertexCountAt));
    const std::int32_t materialCount = std::int32_t(loadLE32(b, kMaterialCountAt));
    if (storedTriangles >= 0 || storedVertices >= 0)
        return fault = "counts not negative (already prepared, or empty)", false;
    if (materialCount != 8 && materialCount != 16) return fault = "material count neither 8 nor 16", false;
    const std::uint64_t headerEnd = kMaterialsAt + 4u * std::uint64_t(materialCount);
    if (headerEnd > size) return fault = "material table past the block", false;
    const std::uint64_t triangles = std::uint64_t(-std::int64_t(storedTriangles));
    const std::uint64_t vertices = std::uint64_t(-std::int64_t(storedVertices));
    const bool sixteen = materialCount == 16;
    if (sixteen) {
        std::uint32_t codes[16], unique[16];
        int slots[16];
        for (int i = 0; i < 16; ++i) codes[i] = loadLE32(b, kMaterialsAt + 4u * i);
        if (foldedMaterials(codes, unique, slots) > 8) return fault = "more than eight distinct materials", false;
    }
    const Range vertexArea{loadLE32(b, kVertexOffsetAt), loadLE32(b, kVertexOffsetAt) + 8u * vertices};
    const Range triangleArea{loadLE32(b, kTriangleOffsetAt), loadLE32(b, kTriangleOffsetAt) + 4u * triangles};
    const std::uint64_t nodeOffset = loadLE32(b, kNodeOffsetAt);
    const std::uint64_t leafListOffset = loadLE32(b, kLeafListOffsetAt);
    if (vertexArea.begin < headerEnd || vertexArea.end > size) return fault = "vertex array outside the block", false;
    if (triangleArea.begin < headerEnd || triangleArea.end > size)
        return fault = "triangle array outside the block", false;
    if (overlaps(vertexArea, triangleArea)) return fault = "triangle array overlaps the vertices", false;
    if (nodeOffset < headerEnd || nodeOffset + 2 > size) return fault = "node array outside the block", false;

    for (std::uint64_t t = 0; t < triangles; ++t) {
        const std::uint8_t* r = b + triangleArea.begin + 4 * t;
        const unsigned base = storedBaseIndex(r, sixteen);
        if (base + r[2] >= vertices || base + r[3] >= vertices) return fault = "vertex index past the vertex count", false;
    }

    // Children lie after their parent and every node has one parent: a
    // tree, so the walks end and visit each node once.
    std::vector<std::uint8_t> reachedAt(0x8000 + 4, 0);
    struct Item {
        unsigned index;
        int depth;
    };
    Item stack[4 * kMaxTreeDepth + 8];
    int top = 0, deepest = 1;
    stack[top++] = {0, 1};
    while (top > 0) {
        const Item item = stack[--top];
        if (reachedAt[item.index] != 0) return fault = "node reached from two parents", false;
        reachedAt[item.index] = 1;
        if (item.depth > deepest) deepest = item.depth;
        const std::uint64_t at = nodeOffset + 2u * item.index;
        if (at + 2 > size) return fault = "node outside the block", false;
        const Range nodeBytes{at, at + 2};
        if (overlaps(nodeBytes, triangleArea)) return fault = "node overlaps the triangle array", false;
        const unsigned v = loadBE16(b + at);
        if (v == kEmptyLeaf) continue;
        if (v < kLeafBit) {
            if (v <= item.index) return fault = "child link not pointing forward", false;
            if (item.depth >= kMaxTreeDepth) return fault = "tree deeper than the walks allow", false;
            if (nodeOffset + 2u * (v + 4) > size) return fault = "children outside the block", false;
            for (unsigned c = 0; c < 4; ++c) stack[top++] = {v + c, item.depth + 1};
            continue;
        }
        std::uint64_t pos = leafListOffset + (v & 0x7FFFu);
        if (pos < headerEnd || pos + 2 > size) return fault = "leaf list outside the block", false;
        std::uint64_t index = loadBE16(b + pos);
        const std::uint64_t listStart = pos;
        pos += 2;
        if (index >= triangles) return fault = "leaf lists a triangle past the count", false;
        for (;;) {
            if (pos >= size) return fault = "leaf list runs off the block", false;
            const unsigned step = b[pos++];
            if (step == 255) break;
            index += step;
            if (index >= triangles) return fault = "leaf lists a triangle past the count", false;
        }
        if (overlaps(Range{listStart, pos}, triangleArea)) return fault = "leaf list overlaps the triangles", false;
    }
    if (depth != nullptr) *depth = deepest;
    return true;
}

PhysicsGeometry_vCQuadTreeMesh::PhysicsGeometry_vCQuadTreeMesh(PhysicsGeometry_vCQuadTreeMeshInit* init)
    : PhysicsGeometry(init != nullptr ? &init->geometryInit : nullptr, Geometry_vCQuadTreeMesh) {
    if (init == nullptr) return;
    m_dataSize = init->dataSize;
    const char* why = nullptr;
    int depth = 0;
    if (!validateStoredBlock(init->data, init->dataSize, &why, &depth)) {
        vorn::voTrace("Track mesh \"%s\" refused (%d bytes): %s\n", init->name != nullptr ? init->name : "(unnamed)",
                      int(init->dataSize), why);
        return;
    }
    m_data = static_cast<vCQuadTreeHeader*>(init->data);
    m_treeDepth = depth;
    prepare();
}

void PhysicsGeometry_vCQuadTreeMesh::prepare() {
    auto* b = reinterpret_cast<std::uint8_t*>(m_data);
    const std::int32_t storedTriangles = std::int32_t(loadLE32(b, kTriangleCountAt));
    m_triangleCount = std::uint32_t(-storedTriangles);
    m_vertexCount = std::uint32_t(-std::int32_t(loadLE32(b, kVertexCountAt)));
    storeLE32(b, kTriangleCountAt, m_triangleCount);
    storeLE32(b, kVertexCountAt, m_vertexCount);
    m_vertices = b + loadLE32(b, kVertexOffsetAt);
    m_triangles = b + loadLE32(b, kTriangleOffsetAt);
    m_nodes = b + loadLE32(b, kNodeOffsetAt);
    m_leafLists = b + loadLE32(b, kLeafListOffsetAt);

    if (loadLE32(b, kMaterialCountAt) == 16) {
        std::uint32_t codes[16], unique[16];
        int slots[16];
        for (int i = 0; i < 16; ++i) codes[i] = loadLE32(b, kMaterialsAt + 4u * i);
        const int count = foldedMaterials(codes, unique, slots);
        for (std::uint32_t t = 0; t < m_triangleCount; ++t) {
            std::uint8_t* r = m_triangles + 4 * t;
            const std::uint8_t old0 = r[0], old1 = r[1];
            const unsigned marked = (codes[old1 & 15] >> 24) == 0x2A ? 1u : 0u;
            const unsigned flags = marked | ((old0 >> 6) << 1);
            r[1] = std::uint8_t((((old1 >> 4) & 3u) << 6) | (flags << 3) | unsigned(slots[old1 & 15]));
            r[0] = std::uint8_t((unsigned(old0) << 2) | (old1 >> 6));
        }
        storeLE32(b, kMaterialCountAt, 8);
        for (int k = 0; k < 8; ++k) storeLE32(b, kMaterialsAt + 4u * k, unique[k < count ? k : count - 1]);
    }
    const PhysicsMaterialManager* manager = m_world != nullptr ? m_world->m_materialManager : nullptr;
    for (std::uint32_t i = 0; i < 8; ++i) {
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
    m_rootSpan = {bounds[0], bounds[2], bounds[3], bounds[5]};

    if (m_vertexCount == 0) {
        m_vertexMin = m_vertexMax = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        Vector4 lo(FLT_MAX, FLT_MAX, FLT_MAX, 1.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f);
        for (std::uint32_t i = 0; i < m_vertexCount; ++i) {
            const Vector4 p = extractVertexPosition(reinterpret_cast<const vCQuadTreeVertex*>(m_vertices + 8 * i));
            lo = minPerElem(lo, p);
            hi = maxPerElem(hi, p);
        }
        m_vertexMin = lo;
        m_vertexMax = hi;
    }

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

unsigned long PhysicsGeometry_vCQuadTreeMesh::getSize(unsigned long alignment) {
    return PhysicsWorld::padSize(sizeof(PhysicsGeometry_vCQuadTreeMesh), alignment);
}

Vector4 PhysicsGeometry_vCQuadTreeMesh::extractVertexPosition(const vCQuadTreeVertex* vertex) const {
    return Walks::extractVertexPosition(*this, vertex);
}

const vCQuadTreeTriangle* PhysicsGeometry_vCQuadTreeMesh::triangleRecord(std::uint32_t index) const {
    return Walks::triangleRecord(*this, index);
}

bool PhysicsGeometry_vCQuadTreeMesh::ownsTriangle(const void* record) const {
    return Walks::ownsTriangle(*this, record);
}

void PhysicsGeometry_vCQuadTreeMesh::triangleVertices(const vCQuadTreeTriangle* t, Vector4 out[3]) const {
    Walks::triangleVertices(*this, t, out);
}

Vector4 PhysicsGeometry_vCQuadTreeMesh::faceNormal(const vCQuadTreeTriangle* t) const {
    return Walks::faceNormal(*this, t);
}

const PhysicsMaterial* PhysicsGeometry_vCQuadTreeMesh::getMaterial(const vCQuadTreeTriangle* t) const {
    return Walks::getMaterial(*this, t);
}

template <typename Visit>
void PhysicsGeometry_vCQuadTreeMesh::forEachLeafTriangle(unsigned v, Visit&& visit) const {
    const std::uint8_t* p = m_leafLists + (v & 0x7FFFu);
    std::uint32_t batch[256];
    unsigned n = 0;
    std::uint32_t index = loadBE16(p);
    p += 2;
    batch[n++] = index;
    for (bool more = true; more;) {
        while (n < 256) {
            const unsigned step = *p++;
            if (step == 255) {
                more = false;
                break;
            }
            index += step;
            if (step != 254) batch[n++] = index;
        }
        for (unsigned i = 0; i < n; ++i)
            if (!visit(batch[i])) return;
        n = 0;
    }
}

void PhysicsGeometry_vCQuadTreeMesh::calculateAABB(const PhysicsGeometry* geometry, const Matrix4* world,
                                                   Vector4* out) {
    const auto* mesh = static_cast<const PhysicsGeometry_vCQuadTreeMesh*>(geometry);
    if (mesh->m_data == nullptr) return;
    boundsOfBox(mesh->m_vertexMin, mesh->m_vertexMax, mesh->m_shellThickness, world, out);
}

bool PhysicsGeometry_vCQuadTreeMesh::rayCast(const PhysicsGeometry* geometry, const Vector4* from, const Vector4* to,
                                             Vector4* normal, float* fraction, float* depth,
                                             const PhysicsMaterial** material) {
    const auto* mesh = static_cast<const PhysicsGeometry_vCQuadTreeMesh*>(geometry);
    return Walks::rayCast(*mesh, from, to, normal, fraction, depth, material);
}

bool PhysicsGeometry_vCQuadTreeMesh::performCollisionQuery(const PhysicsGeometry* other, const Matrix4* otherWorld,
                                                           Matrix4* otherInMesh, const Vector4* motion,
                                                           PhysicsIntersectionUnit* unit, bool use2D) const {
    return Walks::performCollisionQuery(*this, other, otherWorld, otherInMesh, motion, unit, use2D);
}

bool PhysicsGeometry_vCQuadTreeMesh::fillTriangleBuffer(const Vector4 box[2], Vector4* triangles,
                                                        const PhysicsMaterial** materials, bool* overlapsVertically,
                                                        bool& anyOverlapsVertically, unsigned& count, unsigned capacity,
                                                        PhysicsIntersectionUnit* unit) const {
    return Walks::fillTriangleBuffer(*this, box, triangles, materials, overlapsVertically, anyOverlapsVertically, count,
                                     capacity, unit);
}

bool PhysicsGeometry_vCQuadTreeMesh::generateTriangleCache(TriangleCache* cache, float, PhysicsIntersectionUnit* unit) {
    return Walks::generateTriangleCache(*this, cache, unit);
}

bool PhysicsGeometry_vCQuadTreeMesh::generateTriangleCache(TriangleCache* cache) {
    return Walks::generateTriangleCache(*this, cache);
}

bool PhysicsGeometry_vCQuadTreeMesh::fastHeightCheck(float x, float z, float& height, vCQuadTreeTriangle** triangle,
                                                     Vector4& normal) const {
    return Walks::fastHeightCheck(*this, x, z, height, triangle, normal);
}

bool PhysicsGeometry_vCQuadTreeMesh::fastHeightCheckOptimised(const Vector4& position, float& height,
                                                              vCQuadTreeTriangle** triangle, Vector4& normal,
                                                              Vector4& edgeDirection) const {
    static const Vector4 kUp(0.0f, 1.0f, 0.0f, 0.0f);
    if (triangle != nullptr) *triangle = nullptr;
    if (m_data == nullptr) return false;
    unsigned leaf = 0;
    if (!Walks::descendToLeaf(*this, position.getX(), position.getZ(), leaf)) return false;
    const float h0 = height;
    const __m128 start = _mm_setr_ps(position.getX(), 0.0f, position.getZ(), 1.0f);
    bool found = false;
    forEachLeafTriangle(leaf, [&](std::uint32_t t) {
        const vCQuadTreeTriangle* tri = triangleRecord(t);
        Vector4 p[3];
        triangleVertices(tri, p);
        float y;
        if (!PhysicsCollisionFunctions::collideInfinite3DLineWithTriangleVectorised(
                start, kUp.get128(), p[0].get128(), p[1].get128(), p[2].get128(), y))
            return true;
        if (!(std::fabs(y - h0) < gPhysicsInfinity)) return true;
        height = y;
        if (triangle != nullptr) *triangle = const_cast<vCQuadTreeTriangle*>(tri);
        normal = triangleNormal(p);
        edgeDirection = normalize(p[1] - p[0]);
        found = true;
        return false;
    });
    return found;
}

bool PhysicsGeometry_vCQuadTreeMesh::validToDoUpwardsCheckAtPosition(const Vector4& position) const {
    const float x = position.getX(), z = position.getZ();
    return m_upwardCheckRegion[0] <= x && x <= m_upwardCheckRegion[1] && m_upwardCheckRegion[2] <= z &&
           z <= m_upwardCheckRegion[3];
}

void PhysicsGeometry_vCQuadTreeMesh::setUpwardCheckRegion(float minX, float maxX, float minZ, float maxZ) {
    m_upwardCheckRegion[0] = minX;
    m_upwardCheckRegion[1] = maxX;
    m_upwardCheckRegion[2] = minZ;
    m_upwardCheckRegion[3] = maxZ;
}

float PhysicsGeometry_vCQuadTreeMesh::findUpwardsDistanceToMesh(const Vector4* point, Vector4* normal,
                                                                const PhysicsMaterial** material) const {
    if (m_data == nullptr) return -1.0f;
    const Vector4 p = toMeshFrame(*point, m_worldMatrix);
    unsigned leaf = 0;
    if (!Walks::descendToLeaf(*this, p.getX(), p.getZ(), leaf)) return -1.0f;
    const Vector4 start(p.getX(), p.getY() - 1000.0f, p.getZ(), 1.0f);
    const Vector4 up(0.0f, 2000.0f, 0.0f, 0.0f);
    float lowest = 0.0f;
    const vCQuadTreeTriangle* best = nullptr;
    forEachLeafTriangle(leaf, [&](std::uint32_t t) {
        const vCQuadTreeTriangle* tri = triangleRecord(t);
        Vector4 v[3];
        triangleVertices(tri, v);
        float hit, a, b;
        if (PhysicsCollisionFunctions::collide3DLineWithTriangle(start, up, v[0], v[1], v[2], hit, a, b) &&
            (best == nullptr || hit < lowest)) {
            lowest = hit;
            best = tri;
        }
        return true;
    });
    if (best == nullptr || !(lowest > 0.5f)) return -1.0f;
    if (normal != nullptr) {
        Vector4 n = m_worldMatrix != nullptr ? m_worldMatrix->getCol1() : Vector4(0.0f, 1.0f, 0.0f, 0.0f);
        n.setW(0.0f);
        *normal = n;
    }
    if (material != nullptr) *material = getMaterial(best);
    return (lowest - 0.5f) * 2000.0f;
}

bool PhysicsGeometry_vCQuadTreeMesh::collideWithPoint(const PhysicsGeometry* geometry, const Vector4* point,
                                                      Vector4* pushDirection, Vector4* normal, float* depth,
                                                      QuadTreeTriangle** triangleCache, PhysicsIntersectionUnit* unit) {
    const auto* mesh = static_cast<const PhysicsGeometry_vCQuadTreeMesh*>(geometry);
    return Walks::collideWithPoint(*mesh, point, pushDirection, normal, depth, triangleCache, unit);
}

int PhysicsGeometry_vCQuadTreeMesh::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings,
                                                     int maxCrossings, PhysicsIntersectionUnit* unit) {
    return Walks::findRayCrossings(*this, origin, direction, crossings, maxCrossings, unit);
}

bool PhysicsGeometry_vCQuadTreeMesh::remapMeterials(const MaterialRemapper& remapper) {
    const PhysicsMaterialManager* manager = m_world != nullptr ? m_world->m_materialManager : nullptr;
    if (m_data == nullptr || manager == nullptr) return true;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const PhysicsMaterial* m = manager->getMaterial(loadLE32(m_data, kMaterialsAt + 4u * i));
        const PhysicsMaterial* r = remapper.remap(m);
        if (r != m) storeLE32(m_data, kMaterialsAt + 4u * i, manager->getMaterialIndex(r));
    }
    return true;
}

bool PhysicsGeometry_vCQuadTreeMesh::remapMeterialsNearBy(PhysicsGeometry* region, const MaterialRemapper& remapper,
                                                          PhysicsIntersectionUnit* unit) {
    if (unit == nullptr || region == nullptr) return false;
    unit->m_quadTreeQueriesUsed = 0;
    if (unit->m_quadTreeQuerySlots == 0) return false;
    Matrix4 scratch = Matrix4::identity();
    performCollisionQuery(region, region->m_worldMatrix, &scratch, nullptr, unit, true);
    const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(this);
    const PhysicsMaterialManager* manager = m_world != nullptr ? m_world->m_materialManager : nullptr;
    if (query == nullptr) return false;
    for (std::uint32_t h = 0; h < query->m_hitCount && manager != nullptr; ++h) {
        auto* tri = static_cast<vCQuadTreeTriangle*>(const_cast<void*>(query->m_hits[h]));
        const PhysicsMaterial* m = getMaterial(tri);
        const PhysicsMaterial* r = remapper.remap(m);
        if (r == m) continue;
        const std::uint32_t k = manager->getMaterialIndex(r);
        std::uint32_t table[8];
        for (int i = 0; i < 8; ++i) table[i] = loadLE32(m_data, kMaterialsAt + 4u * i);
        int slot = -1;
        for (int i = 0; i < 8 && slot < 0; ++i)
            if (table[i] == k) slot = i;
        if (slot < 0) {
            int s = 7;
            while (s > 0 && table[s] == table[s - 1]) --s;
            if (s + 1 > 7) continue;
            for (int i = s + 1; i < 8; ++i) storeLE32(m_data, kMaterialsAt + 4u * i, k);
            slot = s + 1;
        }
        tri->bytes[1] = std::uint8_t((tri->bytes[1] & ~7u) | unsigned(slot));
    }
    unit->m_quadTreeQueriesUsed = 0;
    return true;
}

}  // namespace Physics
