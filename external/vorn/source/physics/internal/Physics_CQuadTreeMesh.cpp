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

// Header word offsets.
enum : std::uint32_t {
    kTriangleCountAt = 24,
    kVertexCountAt = 28,
    kMaterialCountAt = 32,
    kVertexOffsetAt = 36,
    kNodeOffsetAt = 40,
    kTriangleOffsetAt = 44,
    kLeafListOffsetAt = 48,
    kMaterialsAt = 52,
};

constexpr unsigned kEmptyLeaf = 0xFFFFFF;
constexpr unsigned kLeafBit = 0x800000;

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
    const std::uint8_t* v = vertex->bytes;
    const Vector4 q(float((unsigned(v[0]) << 16) | (unsigned(v[1]) << 8) | v[2]), float((unsigned(v[3]) << 8) | v[4]),
                    float((unsigned(v[5]) << 16) | (unsigned(v[6]) << 8) | v[7]), 1.0f);
    return mulPerElem(q, m_scale) + m_offset;
}

const CQuadTreeTriangle* PhysicsGeometry_CQuadTreeMesh::triangleRecord(std::uint32_t index) const {
    return reinterpret_cast<const CQuadTreeTriangle*>(m_triangles + 7u * index);
}

bool PhysicsGeometry_CQuadTreeMesh::ownsTriangle(const void* record) const {
    if (m_data == nullptr || record == nullptr) return false;
    const auto* p = static_cast<const std::uint8_t*>(record);
    return p >= m_triangles && p < m_triangles + 7u * m_triangleCount && (p - m_triangles) % 7 == 0;
}

void PhysicsGeometry_CQuadTreeMesh::triangleVertices(const CQuadTreeTriangle* t, Vector4 out[3]) const {
    const unsigned p0 = t->baseIndex();
    out[0] = extractVertexPosition(reinterpret_cast<const CQuadTreeVertex*>(m_vertices + 8u * p0));
    out[1] = extractVertexPosition(reinterpret_cast<const CQuadTreeVertex*>(m_vertices + 8u * (p0 + t->delta1())));
    out[2] = extractVertexPosition(reinterpret_cast<const CQuadTreeVertex*>(m_vertices + 8u * (p0 + t->delta2())));
}

Vector4 PhysicsGeometry_CQuadTreeMesh::faceNormal(const CQuadTreeTriangle* t) const {
    Vector4 p[3];
    triangleVertices(t, p);
    return triangleNormal(p);
}

const PhysicsMaterial* PhysicsGeometry_CQuadTreeMesh::getMaterial(const CQuadTreeTriangle* t) const {
    const PhysicsMaterialManager* manager = m_world != nullptr ? m_world->m_materialManager : nullptr;
    if (manager == nullptr || m_data == nullptr) return nullptr;
    return manager->getMaterial(loadLE32(m_data, kMaterialsAt + 4u * t->materialSlot()));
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

bool PhysicsGeometry_CQuadTreeMesh::descendToLeaf(float x, float z, unsigned& leafValue) const {
    float dx = x - m_rootSpan.minX, dz = z - m_rootSpan.minZ;
    if (!(dx >= 0.0f) || !(dz >= 0.0f)) return false;
    CQuadTreeSpan s = m_rootSpan;
    unsigned v = node(0);
    // Children lie after their parent: at most m_treeDepth steps.
    for (int level = 0; v < kLeafBit && level < m_treeDepth; ++level) {
        const float hx = (s.maxX - s.minX) * 0.5f, hz = (s.maxZ - s.minZ) * 0.5f;
        const unsigned child = (dx >= hx ? 1u : 0u) | (dz >= hz ? 0u : 2u);
        if (dx >= hx)
            s.minX += hx;
        else
            s.maxX -= hx;
        if (dz >= hz)
            s.minZ += hz;
        else
            s.maxZ -= hz;
        dx = x - s.minX;
        dz = z - s.minZ;
        v = node(v + child);
    }
    if (v < kLeafBit || v == kEmptyLeaf) return false;
    leafValue = v;
    return true;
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
    if (material != nullptr) *material = mesh->m_material;
    if (depth != nullptr) *depth = 0.0f;
    if (mesh->m_data == nullptr) return false;
    CQuadTreeRayCastQuery q;
    q.from = toMeshFrame(*from, mesh->m_worldMatrix);
    q.to = toMeshFrame(*to, mesh->m_worldMatrix);
    q.delta = q.clippedDelta = q.to - q.from;
    q.segmentMinX = std::fmin(q.from.getX(), q.to.getX());
    q.segmentMaxX = std::fmax(q.from.getX(), q.to.getX());
    q.segmentMinZ = std::fmin(q.from.getZ(), q.to.getZ());
    q.segmentMaxZ = std::fmax(q.from.getZ(), q.to.getZ());
    q.fraction = 1.0f;
    q.done = false;
    q.hitTriangle = nullptr;
    const CQuadTreeSpan& r = mesh->m_rootSpan;
    if (!spanCrossed(r.minX, r.minZ, r.maxX, r.maxZ, q.from, q.delta)) return false;
    mesh->walkRay(0, r, 1, q);
    if (q.hitTriangle == nullptr) return false;
    *fraction = q.fraction;
    if (material != nullptr) *material = mesh->getMaterial(q.hitTriangle);
    *normal = rotateToWorld(mesh->faceNormal(q.hitTriangle), mesh->m_worldMatrix);
    return true;
}

void PhysicsGeometry_CQuadTreeMesh::walkRay(unsigned index, const CQuadTreeSpan& span, int depth,
                                             CQuadTreeRayCastQuery& q) const {
    if (q.done) return;
    const unsigned v = node(index);
    if (v >= kLeafBit) {
        if (v == kEmptyLeaf) return;
        forEachLeafTriangle(v, [&](std::uint32_t t) {
            const CQuadTreeTriangle* tri = triangleRecord(t);
            Vector4 p[3];
            triangleVertices(tri, p);
            float hit, u, w;
            if (!PhysicsCollisionFunctions::collide3DLineWithTriangle(q.from, q.clippedDelta, p[0], p[1], p[2], hit,
                                                                       u, w))
                return true;
            q.fraction *= hit;
            q.clippedDelta = q.delta * q.fraction;
            q.hitTriangle = tri;
            if (q.fraction == 0.0f) {
                q.done = true;
                return false;
            }
            return true;
        });
        return;
    }
    if (depth >= m_treeDepth) return;
    CQuadTreeSpan child[4];
    childSpans(span, child);
    // Nearest quarter first, each tested against the segment as shortened
    // so far: the nearest crossing is the same, far quarters are skipped.
    const unsigned nearest = (q.delta.getX() < 0.0f ? 1u : 0u) | (q.delta.getZ() >= 0.0f ? 2u : 0u);
    for (unsigned k = 0; k < 4 && !q.done; ++k) {
        const unsigned c = nearest ^ k;
        if (spanCrossed(child[c].minX, child[c].minZ, child[c].maxX, child[c].maxZ, q.from, q.clippedDelta))
            walkRay(v + c, child[c], depth + 1, q);
    }
}

bool PhysicsGeometry_CQuadTreeMesh::performCollisionQuery(const PhysicsGeometry* other, const Matrix4* otherWorld,
                                                           Matrix4* otherInMesh, const Vector4* motion,
                                                           PhysicsIntersectionUnit* unit, bool use2D) const {
    if (m_data == nullptr || unit == nullptr) return false;
    QuadTreeCollisionQuery* query = unit->getNextAvailableQuadTreeQuery();
    if (query == nullptr) return false;
    const bool result = startQuery(this, query, other, otherWorld, otherInMesh, motion);
    query->m_hitCount = query->m_visitedCount = 0;
    clearVisitedBits(query, m_triangleCount);
    walkQuery(0, m_rootSpan, 1, query, use2D);
    return result;
}

void PhysicsGeometry_CQuadTreeMesh::walkQuery(unsigned index, const CQuadTreeSpan& s, int depth,
                                               QuadTreeCollisionQuery* query, bool use2D) const {
    const unsigned v = node(index);
    if (v >= kLeafBit) {
        if (v != kEmptyLeaf) examineLeafForQuery(v, query, use2D);
        return;
    }
    if (depth >= m_treeDepth) return;
    const float mx = (s.minX + s.maxX) * 0.5f, mz = (s.minZ + s.maxZ) * 0.5f;
    const Vector4& lo = query->m_boxMin;
    const Vector4& hi = query->m_boxMax;
    if (lo.getX() <= mx) {
        if (hi.getZ() >= mz) walkQuery(v + 0, {s.minX, mz, mx, s.maxZ}, depth + 1, query, use2D);
        if (lo.getZ() <= mz) walkQuery(v + 2, {s.minX, s.minZ, mx, mz}, depth + 1, query, use2D);
    }
    if (hi.getX() >= mx) {
        if (lo.getZ() <= mz) walkQuery(v + 3, {mx, s.minZ, s.maxX, mz}, depth + 1, query, use2D);
        if (hi.getZ() >= mz) walkQuery(v + 1, {mx, mz, s.maxX, s.maxZ}, depth + 1, query, use2D);
    }
}

void PhysicsGeometry_CQuadTreeMesh::examineLeafForQuery(unsigned v, QuadTreeCollisionQuery* query,
                                                         bool use2D) const {
    const Vector4 centre = (query->m_boxMin + query->m_boxMax) * 0.5f;
    const Vector4 half = (query->m_boxMax - query->m_boxMin) * 0.5f;
    forEachLeafTriangle(v, [&](std::uint32_t t) {
        const CQuadTreeTriangle* tri = triangleRecord(t);
        if (!markVisited(query, t, tri)) return true;
        Vector4 p[3];
        triangleVertices(tri, p);
        if (triangleMeetsBox(centre, half, p, use2D) && query->m_hitCount < query->m_capacity)
            query->m_hits[query->m_hitCount++] = tri;
        return true;
    });
}

bool PhysicsGeometry_CQuadTreeMesh::fillTriangleBuffer(const Vector4 box[2], Vector4* triangles,
                                                        const PhysicsMaterial** materials, bool* overlapsVertically,
                                                        bool& anyOverlapsVertically, unsigned& count,
                                                        unsigned capacity, PhysicsIntersectionUnit* unit) const {
    count = 0;
    anyOverlapsVertically = false;
    if (unit == nullptr) return false;
    unit->m_quadTreeQueriesUsed = 0;
    if (unit->m_quadTreeQuerySlots == 0) return false;
    if (m_data != nullptr) {
        QuadTreeCollisionQuery* query = unit->getNextAvailableQuadTreeQuery();
        if (query != nullptr) {
            query->m_mesh = this;
            if (query->m_triangleProxy != nullptr) query->m_triangleProxy->m_shellThickness = m_shellThickness;
            Vector4 shift = m_worldMatrix != nullptr ? m_worldMatrix->getCol3() : Vector4(0.0f);
            shift.setW(0.0f);
            query->m_boxMin = box[0] - shift;
            query->m_boxMax = box[1] - shift;
            query->m_hitCount = query->m_visitedCount = 0;
            clearVisitedBits(query, m_triangleCount);
            walkQuery(0, m_rootSpan, 1, query, true);
        }
    }
    const QuadTreeCollisionQuery* query = unit->locateQuadTreeQuery(this);
    if (query == nullptr || query->m_hitCount >= capacity) return false;
    count = query->m_hitCount;
    for (unsigned i = 0; i < count; ++i) {
        Vector4 p[3];
        triangleVertices(static_cast<const CQuadTreeTriangle*>(query->m_hits[i]), p);
        bool above = false, below = false;
        for (const Vector4& q : p) {
            above = above || q.getY() >= query->m_boxMin.getY();
            below = below || q.getY() <= query->m_boxMax.getY();
        }
        overlapsVertically[i] = above && below;
        if (overlapsVertically[i]) anyOverlapsVertically = true;
        for (int k = 0; k < 3; ++k) triangles[3 * i + k] = m_worldMatrix != nullptr ? *m_worldMatrix * p[k] : p[k];
        materials[i] = nullptr;
    }
    return true;
}

bool PhysicsGeometry_CQuadTreeMesh::generateTriangleCache(TriangleCache* cache, float, PhysicsIntersectionUnit* unit) {
    Vector4 box[2] = {cache->m_boxMin, cache->m_boxMax};
    unsigned count = 0;
    Vector4 triangles[TriangleCache::kCapacity * 3];
    const bool ok = fillTriangleBuffer(box, triangles, cache->m_materials, cache->m_overlapsVertically,
                                       cache->m_anyOverlapsVertically, count, TriangleCache::kCapacity, unit);
    cache->m_count = count;
    for (unsigned i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) cache->m_triangles[i][k] = triangles[3 * i + k];
    return ok;
}

bool PhysicsGeometry_CQuadTreeMesh::generateTriangleCache(TriangleCache* cache) {
    if (m_data == nullptr) return false;
    walkCache(0, m_rootSpan, 1, cache);
    cache->m_anyOverlapsVertically = true;
    return true;
}

void PhysicsGeometry_CQuadTreeMesh::walkCache(unsigned index, const CQuadTreeSpan& s, int depth,
                                               TriangleCache* cache) const {
    const Vector4& lo = cache->m_boxMin;
    const Vector4& hi = cache->m_boxMax;
    if (hi.getX() < s.minX || lo.getX() > s.maxX || hi.getZ() < s.minZ || lo.getZ() > s.maxZ) return;
    const unsigned v = node(index);
    if (v >= kLeafBit) {
        if (v == kEmptyLeaf) return;
        const Vector4 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        forEachLeafTriangle(v, [&](std::uint32_t t) {
            const CQuadTreeTriangle* tri = triangleRecord(t);
            Vector4 p[3];
            triangleVertices(tri, p);
            if (triangleMeetsBox(centre, half, p, false) && cache->m_count < TriangleCache::kCapacity) {
                for (int k = 0; k < 3; ++k) cache->m_triangles[cache->m_count][k] = p[k];
                cache->m_materials[cache->m_count] = getMaterial(tri);
                ++cache->m_count;
            }
            return true;
        });
        return;
    }
    if (depth >= m_treeDepth) return;
    CQuadTreeSpan child[4];
    childSpans(s, child);
    for (unsigned c = 0; c < 4; ++c) walkCache(v + c, child[c], depth + 1, cache);
}

bool PhysicsGeometry_CQuadTreeMesh::fastHeightCheck(float x, float z, float& height, CQuadTreeTriangle** triangle,
                                                     Vector4& normal) const {
    if (triangle != nullptr) *triangle = nullptr;
    if (m_data == nullptr) return false;
    float shiftY = 0.0f;
    if (m_worldMatrix != nullptr) {
        const Vector4 t = m_worldMatrix->getCol3();
        x -= t.getX();
        z -= t.getZ();
        shiftY = t.getY();
    }
    unsigned leaf = 0;
    if (!descendToLeaf(x, z, leaf)) return false;
    const float h0 = height - shiftY;
    const Vector4 point(x, 0.0f, z, 1.0f);
    float best = gPhysicsInfinity;
    bool found = false;
    forEachLeafTriangle(leaf, [&](std::uint32_t t) {
        const CQuadTreeTriangle* tri = triangleRecord(t);
        Vector4 p[3];
        triangleVertices(tri, p);
        float y, u, w;
        bool facing;
        if (!PhysicsCollisionFunctions::collideInfinite3DVerticalLineWithTriangle(point, p[0], p[1], p[2], y, u, w,
                                                                                   facing))
            return true;
        if (std::fabs(y - h0) < best) {
            best = std::fabs(y - h0);
            height = y + shiftY;
            if (triangle != nullptr) *triangle = const_cast<CQuadTreeTriangle*>(tri);
            normal = triangleNormal(p);
            found = true;
        }
        return true;
    });
    return found;
}

bool PhysicsGeometry_CQuadTreeMesh::collideWithPoint(const PhysicsGeometry* geometry, const Vector4* point,
                                                      Vector4* pushDirection, Vector4* normal, float* depth,
                                                      QuadTreeTriangle** triangleCache,
                                                      PhysicsIntersectionUnit* unit) {
    const auto* mesh = static_cast<const PhysicsGeometry_CQuadTreeMesh*>(geometry);
    if (mesh->m_data == nullptr) return false;
    auto trianglePoints = [mesh](const void* record, Vector4 out[3]) {
        mesh->triangleVertices(static_cast<const CQuadTreeTriangle*>(record), out);
    };
    const void* cached = triangleCache != nullptr ? *triangleCache : nullptr;
    const void* found = nullptr;
    float t = 0.0f;
    const QuadTreeCollisionQuery* query = unit != nullptr ? unit->locateQuadTreeQuery(mesh) : nullptr;
    const int answer = probePoint(*point, mesh->m_worldMatrix, mesh->ownsTriangle(cached) ? cached : nullptr, query,
                                  trianglePoints, found, t);
    if (found != nullptr && triangleCache != nullptr)
        *triangleCache = reinterpret_cast<QuadTreeTriangle*>(const_cast<void*>(found));
    if (answer <= 0) return false;
    *pushDirection = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    *normal = rotateToWorld(mesh->faceNormal(static_cast<const CQuadTreeTriangle*>(found)), mesh->m_worldMatrix);
    *depth = (t - 0.5f) * 200.0f;
    return true;
}

int PhysicsGeometry_CQuadTreeMesh::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings,
                                                     int maxCrossings, PhysicsIntersectionUnit* unit) {
    if (m_data == nullptr || unit == nullptr) return 0;
    return rayCrossingsFromQuery(unit->locateQuadTreeQuery(this), origin, direction, crossings, maxCrossings,
                                 [this](const void* record, Vector4 out[3]) {
                                     triangleVertices(static_cast<const CQuadTreeTriangle*>(record), out);
                                 });
}

}  // namespace Physics
