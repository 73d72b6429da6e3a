#include "physics/internal/Physics_ConvexHull.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/kernel/VoLog.h"
#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_Primitives.h"
#include "physics/internal/Physics_Sphere.h"

namespace Physics {

namespace {

const PhysicsGeometry_ConvexHull* hull(const PhysicsGeometry* g) {
    return static_cast<const PhysicsGeometry_ConvexHull*>(g);
}

inline float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

inline Vector4 cross3(const Vector4& a, const Vector4& b) {
    return Vector4(a.getY() * b.getZ() - a.getZ() * b.getY(), a.getZ() * b.getX() - a.getX() * b.getZ(),
                   a.getX() * b.getY() - a.getY() * b.getX(), 0.0f);
}

inline std::uint64_t pad16(std::uint64_t n) { return (n + 15u) & ~std::uint64_t(15u); }

Vector4 toLocalDirection(const Matrix4& m, const Vector4& d) {
    return Vector4(dot3(m.getCol0(), d), dot3(m.getCol1(), d), dot3(m.getCol2(), d), 0.0f);
}

Vector4 toLocalPoint(const Matrix4& m, const Vector4& p) { return toLocalDirection(m, p - m.getCol3()); }

Vector4 rotate(const Matrix4& m, const Vector4& n) {
    Vector4 r = m.getCol0() * n.getX() + m.getCol1() * n.getY() + m.getCol2() * n.getZ();
    r.setW(0.0f);
    return r;
}

std::uint64_t readU64(const std::uint8_t* block, std::uint64_t at) {
    std::uint64_t v;
    std::memcpy(&v, block + at, 8);
    return v;
}

std::uint32_t readU32(const std::uint8_t* block, std::uint64_t at) {
    std::uint32_t v;
    std::memcpy(&v, block + at, 4);
    return v;
}

// The stored block seen as byte offsets whatever its form; every 8-byte
// slot may belong to one record or list only, so relocating in place
// touches each pointer once and never a count or a position.
class BlockCheck {
public:
    BlockCheck(const std::uint8_t* block, std::uint64_t size, bool resolved)
        : m_block(block), m_size(size), m_resolved(resolved), m_claimed((size + 63) / 64, 0) {}

    // Offset a pointer field names; false for none (0). A resolved address
    // before the block becomes an offset past any block.
    bool offsetOf(std::uint64_t at, std::uint64_t& offset) const {
        const std::uint64_t raw = readU64(m_block, at);
        if (raw == 0) return false;
        offset = m_resolved ? raw - reinterpret_cast<std::uintptr_t>(m_block) : raw;
        return true;
    }
    bool inside(std::uint64_t offset, std::uint64_t bytes) const {
        return offset <= m_size && bytes <= m_size - offset;
    }
    // Claims the 8-byte slots of [offset, offset + bytes); false when any is
    // outside the block or already taken.
    bool claim(std::uint64_t offset, std::uint64_t bytes) {
        if ((offset & 7u) != 0 || !inside(offset, bytes)) return false;
        for (std::uint64_t slot = offset / 8, end = (offset + bytes + 7) / 8; slot < end; ++slot) {
            std::uint64_t& word = m_claimed[slot / 64];
            const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
            if (word & bit) return false;
            word |= bit;
        }
        return true;
    }

private:
    const std::uint8_t* m_block;
    std::uint64_t m_size;
    bool m_resolved;
    std::vector<std::uint64_t> m_claimed;
};

}  // namespace

std::size_t PhysicsGeometry_ConvexHull::convexDataSize(std::uint32_t vertexCount, std::uint32_t faceCount) {
    const std::uint64_t v = vertexCount, f = faceCount;
    return std::size_t(kHeaderBytes + 48 * v + pad16(24 * v) + 32 * f + 80 * v + pad16(24 * f));
}

PhysicsGeometry_ConvexHull_DataInit PhysicsGeometry_ConvexHull::makeDataInit(const Vector4* vertices,
                                                                             std::uint32_t vertexCount,
                                                                             const std::uint32_t* indices,
                                                                             std::uint32_t faceCount) {
    PhysicsGeometry_ConvexHull_DataInit init;
    init.headerSize = kHeaderBytes;
    init.vertexBytes = 48 * vertexCount;
    init.adjacencyBytes = std::uint32_t(pad16(24ull * vertexCount));
    init.neighbourBytes = 80 * vertexCount;
    init.facePointerBytes = std::uint32_t(pad16(24ull * faceCount));
    init.faceBytes = 32 * faceCount;
    init.vertexCount = vertexCount;
    init.faceCount = faceCount;
    init.indexCount = 3 * faceCount;
    init.neighbourCapacity = kNeighboursPerVertex * vertexCount;
    init.vertices = vertices;
    init.indices = indices;
    return init;
}

bool PhysicsGeometry_ConvexHull::createConvexDataFile(std::uint8_t* block,
                                                      const PhysicsGeometry_ConvexHull_DataInit* init) {
    if (block == nullptr || init == nullptr || init->vertices == nullptr || init->indices == nullptr) return false;
    if ((reinterpret_cast<std::uintptr_t>(block) & 15u) != 0) return false;
    const std::uint64_t v = init->vertexCount, f = init->faceCount;
    // The sizes must be those of the counts: the caller allocated by them.
    if (v == 0 || f == 0 || init->headerSize != kHeaderBytes || init->vertexBytes != 48 * v ||
        init->adjacencyBytes != pad16(24 * v) || init->neighbourBytes != 80 * v || init->faceBytes != 32 * f ||
        convexDataSize(init->vertexCount, init->faceCount) > 0xFFFFFFFFull)
        return false;
    const std::uint32_t* idx = init->indices;
    for (std::uint64_t i = 0; i < 3 * f; ++i)
        if (idx[i] >= v) return false;
    // Neighbour lists as the walk below builds them, counted before writing.
    std::uint64_t neighbourTotal = 0;
    {
        std::vector<std::uint32_t> mark(v, ~0u);
        for (std::uint32_t i = 0; i < v; ++i) {
            for (std::uint64_t j = 0; j < f; ++j) {
                const std::uint32_t* tri = idx + 3 * j;
                if (tri[0] != i && tri[1] != i && tri[2] != i) continue;
                for (int k = 0; k < 3; ++k)
                    if (tri[k] != i && mark[tri[k]] != i) mark[tri[k]] = i, ++neighbourTotal;
            }
        }
    }
    if (neighbourTotal > kNeighboursPerVertex * v) return false;

    auto* header = reinterpret_cast<ConvexHullDataHeader*>(block);
    header->vertexCount = init->vertexCount;
    header->faceCount = init->faceCount;
    header->adjacencyLevels = 1;
    header->pointersResolved = 1;
    for (int i = 0; i < 16; ++i) header->unitInertia[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    header->volume = 1.0f;
    header->vertexOffset = init->headerSize;
    header->faceOffset = init->headerSize + init->vertexBytes + init->adjacencyBytes;

    auto* vertices = reinterpret_cast<ConvexHullVertex*>(block + header->vertexOffset);
    auto* adjacency = reinterpret_cast<ConvexHullAdjacency*>(block + header->vertexOffset + init->vertexBytes);
    auto* faces = reinterpret_cast<ConvexHullFace*>(block + header->faceOffset);
    auto** neighbourPool = reinterpret_cast<ConvexHullVertex**>(block + header->faceOffset + init->faceBytes);
    auto** facePool = reinterpret_cast<ConvexHullFace**>(block + header->faceOffset + init->faceBytes +
                                                         init->neighbourBytes);

    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (std::uint32_t i = 0; i < v; ++i) {
        ConvexHullVertex& vx = vertices[i];
        vx.position = init->vertices[i];
        vx.adjacency = &adjacency[i];
        vx.vertexFaceCount = 0;
        vx.vertexFaces = nullptr;
        adjacency[i].neighbourCount = 0;
        adjacency[i].neighbours = nullptr;
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::fmin(lo[k], vx.position.getElem(k));
            hi[k] = std::fmax(hi[k], vx.position.getElem(k));
        }
    }
    float extent = FLT_MAX;
    for (int k = 0; k < 3; ++k) extent = std::fmin(extent, std::fmin(std::fabs(lo[k]), std::fabs(hi[k])));
    header->minExtent = extent;

    for (std::uint32_t j = 0; j < f; ++j) {
        ConvexHullFace& face = faces[j];
        for (int k = 0; k < 3; ++k) face.indices[k] = idx[3 * j + k];
        const Vector4& p0 = vertices[face.indices[0]].position;
        const Vector4 n = cross3(vertices[face.indices[1]].position - p0, vertices[face.indices[2]].position - p0);
        const float len2 = dot3(n, n);
        face.normal = len2 > 0.0f ? -(n / std::sqrt(len2)) : Vector4(0.0f);
        face.normal.setW(0.0f);
    }

    std::uint64_t facesHanded = 0, neighboursHanded = 0;
    for (std::uint32_t i = 0; i < v; ++i) {
        ConvexHullVertex& vx = vertices[i];
        ConvexHullAdjacency& adj = adjacency[i];
        vx.vertexFaces = facePool + facesHanded;
        adj.neighbours = neighbourPool + neighboursHanded;
        for (std::uint32_t j = 0; j < f; ++j) {
            const std::uint32_t* tri = faces[j].indices;
            if (tri[0] != i && tri[1] != i && tri[2] != i) continue;
            vx.vertexFaces[vx.vertexFaceCount++] = &faces[j];
            for (int k = 0; k < 3; ++k) {
                if (tri[k] == i) continue;
                ConvexHullVertex* other = &vertices[tri[k]];
                bool known = false;
                for (std::uint32_t n = 0; n < adj.neighbourCount && !known; ++n) known = adj.neighbours[n] == other;
                if (!known) adj.neighbours[adj.neighbourCount++] = other;
            }
        }
        facesHanded += vx.vertexFaceCount;
        neighboursHanded += adj.neighbourCount;
    }
    return true;
}

bool PhysicsGeometry_ConvexHull::validateConvexData(const void* data, std::uint32_t size, const char** why) {
    const char* scratch = nullptr;
    const char*& fault = why != nullptr ? *why : scratch;
    const auto* block = static_cast<const std::uint8_t*>(data);
    if (block == nullptr) return fault = "no block", false;
    if ((reinterpret_cast<std::uintptr_t>(block) & 15u) != 0) return fault = "block not 16-byte aligned", false;
    if (size < kHeaderBytes) return fault = "block shorter than its header", false;
    ConvexHullDataHeader h;
    std::memcpy(&h, block, sizeof h);
    if (h.pointersResolved > 1) return fault = "unknown pointer form", false;
    if (h.faceCount == 0) return fault = "no faces", false;
    if (h.vertexCount < 3) return fault = "fewer than three vertices", false;
    if (h.adjacencyLevels == 0 || h.adjacencyLevels > kMaxAdjacencyLevels)
        return fault = "adjacency level count out of range", false;
    const std::uint64_t v = h.vertexCount, f = h.faceCount, levels = h.adjacencyLevels;

    BlockCheck check(block, size, h.pointersResolved == 1);
    if ((h.vertexOffset & 15u) != 0 || (h.faceOffset & 15u) != 0) return fault = "records not 16-byte aligned", false;
    if (!check.claim(0, kHeaderBytes) || !check.claim(h.vertexOffset, 48 * v))
        return fault = "vertex records outside the block or over the header", false;
    if (!check.claim(h.faceOffset, 32 * f)) return fault = "face records outside the block or over others", false;

    for (std::uint64_t i = 0; i < v; ++i) {
        const std::uint64_t at = h.vertexOffset + 48 * i;
        float p[4];
        std::memcpy(p, block + at, sizeof p);
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || p[3] != 1.0f)
            return fault = "vertex position not finite or its w not 1", false;
    }
    for (std::uint64_t j = 0; j < f; ++j) {
        const std::uint64_t at = h.faceOffset + 32 * j + 16;
        std::uint32_t tri[3];
        for (int k = 0; k < 3; ++k) {
            tri[k] = readU32(block, at + 4 * k);
            if (tri[k] >= v) return fault = "face index at or above the vertex count", false;
        }
        float p[3][4];
        for (int k = 0; k < 3; ++k) std::memcpy(p[k], block + h.vertexOffset + 48 * std::uint64_t(tri[k]), 16);
        const double e1[3] = {double(p[1][0]) - p[0][0], double(p[1][1]) - p[0][1], double(p[1][2]) - p[0][2]};
        const double e2[3] = {double(p[2][0]) - p[0][0], double(p[2][1]) - p[0][1], double(p[2][2]) - p[0][2]};
        const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        const double area2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
        if (!(area2 > 1e-30) || !std::isfinite(area2)) return fault = "face without area", false;
    }

    // A pointer at a record of the given array: its offset is a whole
    // number of records in.
    auto recordIndex = [](std::uint64_t offset, std::uint64_t first, std::uint64_t stride, std::uint64_t count,
                          std::uint64_t& index) {
        if (offset < first || (offset - first) % stride != 0) return false;
        index = (offset - first) / stride;
        return index < count;
    };
    std::uint64_t neighbourTotal = 0, facePointerTotal = 0;
    for (std::uint64_t i = 0; i < v; ++i) {
        const std::uint64_t at = h.vertexOffset + 48 * i;
        std::uint64_t adjacency = 0;
        if (!check.offsetOf(at + 16, adjacency)) return fault = "vertex without adjacency", false;
        if (!check.claim(adjacency, 24 * levels)) return fault = "adjacency records outside the block or over others", false;
        for (std::uint64_t level = 0; level < levels; ++level) {
            const std::uint64_t rec = adjacency + 24 * level;
            const std::uint64_t count = readU32(block, rec);
            neighbourTotal += count;
            if (neighbourTotal > kNeighboursPerVertex * v) return fault = "more neighbours than the pool holds", false;
            std::uint64_t list = 0;
            if (!check.offsetOf(rec + 8, list)) {
                if (count != 0) return fault = "neighbour list missing", false;
                continue;
            }
            if (!check.claim(list, 8 * count)) return fault = "neighbour list outside the block or over others", false;
            for (std::uint64_t n = 0; n < count; ++n) {
                std::uint64_t target = 0, index = 0;
                if (!check.offsetOf(list + 8 * n, target) || !recordIndex(target, h.vertexOffset, 48, v, index))
                    return fault = "neighbour not a vertex record", false;
            }
        }
        const std::uint64_t faceCount = readU32(block, at + 24);
        facePointerTotal += faceCount;
        if (facePointerTotal > kFacePointersPerFace * f) return fault = "more face pointers than the pool holds", false;
        std::uint64_t list = 0;
        if (!check.offsetOf(at + 32, list)) {
            if (faceCount != 0) return fault = "face list missing", false;
            continue;
        }
        if (!check.claim(list, 8 * faceCount)) return fault = "face list outside the block or over others", false;
        for (std::uint64_t n = 0; n < faceCount; ++n) {
            std::uint64_t target = 0, index = 0;
            if (!check.offsetOf(list + 8 * n, target) || !recordIndex(target, h.faceOffset, 32, f, index))
                return fault = "face pointer not a face record", false;
        }
    }
    return true;
}

PhysicsGeometry_ConvexHull::PhysicsGeometry_ConvexHull(PhysicsGeometry_ConvexHullInit* init)
    : PhysicsGeometry(init != nullptr ? &init->geometryInit : nullptr, Geometry_ConvexHull) {
    if (init != nullptr) initialise(init);
}

bool PhysicsGeometry_ConvexHull::initialise(PhysicsGeometry_ConvexHullInit* init) {
    const PhysicsGeometry_Init& g = init->geometryInit;
    m_shellThickness = g.shellThickness;
    const std::uint8_t group = g.collisionGroup <= kMaxCollisionGroup ? g.collisionGroup : 0;
    m_collisionGroup = group;
    m_collisionGroupBit = 1u << group;
    setFlag(kDisplay, g.display);
    m_convexData = nullptr;
    m_convexDataSize = 0;
    if (init->convexData == nullptr) return true;

    const char* why = nullptr;
    if (!validateConvexData(init->convexData, init->convexDataSize, &why)) {
        vorn::voTrace("Convex hull block refused (%u bytes): %s\n", unsigned(init->convexDataSize), why);
        return false;
    }
    auto* block = static_cast<std::uint8_t*>(init->convexData);
    auto* h = reinterpret_cast<ConvexHullDataHeader*>(block);
    auto* verts = reinterpret_cast<ConvexHullVertex*>(block + h->vertexOffset);
    auto* fcs = reinterpret_cast<ConvexHullFace*>(block + h->faceOffset);
    if (h->pointersResolved == 0) {
        // Every slot is one pointer of one record (checked above), so each
        // is moved exactly once.
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(block);
        auto move = [base](auto*& p) {
            if (p != nullptr) p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(
                                  reinterpret_cast<std::uintptr_t>(p) + base);
        };
        for (std::uint32_t i = 0; i < h->vertexCount; ++i) {
            ConvexHullVertex& vx = verts[i];
            move(vx.adjacency);
            move(vx.vertexFaces);
            for (std::uint32_t n = 0; n < vx.vertexFaceCount; ++n) move(vx.vertexFaces[n]);
            for (std::uint32_t level = 0; level < h->adjacencyLevels; ++level) {
                ConvexHullAdjacency& adj = vx.adjacency[level];
                move(adj.neighbours);
                for (std::uint32_t n = 0; n < adj.neighbourCount; ++n) move(adj.neighbours[n]);
            }
        }
        h->pointersResolved = 1;
    }
    m_convexDataSize = (init->convexDataSize + 15u) & ~15u;
    m_convexData = block;

    Vector4 centre(0.0f);
    for (std::uint32_t i = 0; i < h->vertexCount; ++i) centre += verts[i].position;
    centre = centre / float(h->vertexCount);
    for (std::uint32_t j = 0; j < h->faceCount; ++j) {
        ConvexHullFace& face = fcs[j];
        const Vector4& p0 = verts[face.indices[0]].position;
        Vector4 n = cross3(verts[face.indices[1]].position - p0, verts[face.indices[2]].position - p0);
        n = n / std::sqrt(dot3(n, n));
        face.normal = dot3(p0 - centre, n) >= 0.0f ? n : -n;
    }
    return true;
}

const ConvexHullVertex* PhysicsGeometry_ConvexHull::vertices() const {
    return reinterpret_cast<const ConvexHullVertex*>(static_cast<const std::uint8_t*>(m_convexData) +
                                                     header()->vertexOffset);
}

const ConvexHullFace* PhysicsGeometry_ConvexHull::faces() const {
    return reinterpret_cast<const ConvexHullFace*>(static_cast<const std::uint8_t*>(m_convexData) +
                                                   header()->faceOffset);
}

void PhysicsGeometry_ConvexHull::resetSupportCache(ConvexHullSupportCache* cache) const {
    cache->hullGeometry = this;
    const ConvexHullVertex* first = hasData() ? vertices() : nullptr;
    for (const ConvexHullVertex*& start : cache->startVertices) start = first;
    cache->lastVertex = first;
}

const ConvexHullVertex* PhysicsGeometry_ConvexHull::climb(const Vector4& localDirection,
                                                          ConvexHullSupportCache* cache) const {
    const ConvexHullDataHeader* h = header();
    const ConvexHullVertex* first = vertices();
    Vector4 d = localDirection;
    d.setW(0.0f);
    int slot = -1;
    const ConvexHullVertex* q = first;
    if (cache != nullptr) {
        // A cache of another hull or block starts over at the first vertex.
        const ConvexHullVertex* end = first + h->vertexCount;
        bool ours = cache->hullGeometry == this;
        for (int i = 0; i < 6 && ours; ++i) ours = cache->startVertices[i] >= first && cache->startVertices[i] < end;
        if (!ours) resetSupportCache(cache);
        float best = dot3(cache->startVertices[0]->position, d);
        slot = 0;
        for (int i = 1; i < 6; ++i) {
            const float value = dot3(cache->startVertices[i]->position, d);
            if (value > best) best = value, slot = i;
        }
        q = cache->startVertices[slot];
    }
    // First improvement at each level. In exact arithmetic every move gains,
    // so no vertex is left twice; the move budget only guards rounding.
    const std::uint32_t levels = h->adjacencyLevels;
    std::uint32_t budget = h->vertexCount * levels + 1;
    auto scan = [&](std::uint32_t level) {
        const ConvexHullAdjacency& adj = q->adjacency[level];
        for (std::uint32_t n = 0; n < adj.neighbourCount; ++n) {
            const ConvexHullVertex* next = adj.neighbours[n];
            if (dot3(next->position - q->position, d) > 1e-6f) {
                q = next;
                return true;
            }
        }
        return false;
    };
    std::uint32_t level = 0;
    while (budget > 0 && scan(level)) {
        --budget;
        if (level + 1 < levels && q->adjacency[level + 1].neighbourCount > 0) ++level;
    }
    for (std::uint32_t lower = level; lower-- > 0;)
        while (budget > 0 && scan(lower)) --budget;
    if (cache != nullptr) {
        cache->lastVertex = q;
        cache->startVertices[slot] = q;
    }
    return q;
}

float PhysicsGeometry_ConvexHull::calculateMass(float density) {
    return hasData() ? density * header()->volume : 0.0f;
}

void PhysicsGeometry_ConvexHull::calculateInertia(float mass, Matrix4* inertia) {
    if (!hasData()) {
        writeDiagonalInertia(inertia, 0.0f, 0.0f, 0.0f);
        return;
    }
    const float* u = header()->unitInertia;
    for (int c = 0; c < 4; ++c)
        inertia->setCol(c, Vector4(u[4 * c], u[4 * c + 1], u[4 * c + 2], u[4 * c + 3]) * mass);
}

float PhysicsGeometry_ConvexHull::getMinDimension() { return hasData() ? header()->minExtent : 0.0f; }

int PhysicsGeometry_ConvexHull::findRayCrossings(Vector4& origin, Vector4& direction, float* crossings,
                                                 int maxCrossings, PhysicsIntersectionUnit*) {
    if (!hasData()) return 0;
    const ConvexHullVertex* vs = vertices();
    const ConvexHullFace* fs = faces();
    int stored = 0;
    for (std::uint32_t j = 0; j < header()->faceCount && stored < maxCrossings; ++j) {
        float t = 0.0f, u = 0.0f, v = 0.0f;
        bool facing = false;
        if (PhysicsCollisionFunctions::collideInfinite3DLineWithTriangle(
                origin, direction, vs[fs[j].indices[0]].position, vs[fs[j].indices[1]].position,
                vs[fs[j].indices[2]].position, t, u, v, facing))
            crossings[stored++] = t;
    }
    for (int pass = 0; pass < stored; ++pass)
        for (int i = 0; i + 1 < stored; ++i)
            if (crossings[i] > crossings[i + 1]) std::swap(crossings[i], crossings[i + 1]);
    return stored;
}

int PhysicsGeometry_ConvexHull::getVertexArray(Vector4* out, float scale) {
    if (!hasData()) return 0;
    const ConvexHullVertex* vs = vertices();
    for (std::uint32_t i = 0; i < header()->vertexCount; ++i) out[i] = vs[i].position * scale;
    return int(header()->vertexCount);
}

void PhysicsGeometry_ConvexHull::polygonise(Vector4* out, int* indices, int* vertexCount, int* triangleCount,
                                            float scale, int) {
    *vertexCount = getVertexArray(out, scale);
    *triangleCount = 0;
    if (!hasData()) return;
    const ConvexHullFace* fs = faces();
    for (std::uint32_t j = 0; j < header()->faceCount; ++j)
        for (int k = 0; k < 3; ++k) *indices++ = int(fs[j].indices[k]);
    *triangleCount = int(header()->faceCount);
}

void PhysicsGeometry_ConvexHull::calculateAABB(const PhysicsGeometry* g, const Matrix4* pose, Vector4* box) {
    const PhysicsGeometry_ConvexHull* c = hull(g);
    const Matrix4 m = pose != nullptr ? *pose : Matrix4::identity();
    if (!c->hasData()) {
        box[0] = box[1] = m.getCol3();
        return;
    }
    const ConvexHullVertex* vs = c->vertices();
    const std::uint32_t count = c->header()->vertexCount;
    // Four independent accumulators keep the min and max chains apart.
    Vector4 lo[4], hi[4];
    for (int k = 0; k < 4; ++k) lo[k] = hi[k] = m * vs[0].position;
    std::uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k) {
            const Vector4 p = m * vs[i + k].position;
            lo[k] = minPerElem(lo[k], p);
            hi[k] = maxPerElem(hi[k], p);
        }
    for (; i < count; ++i) {
        const Vector4 p = m * vs[i].position;
        lo[0] = minPerElem(lo[0], p);
        hi[0] = maxPerElem(hi[0], p);
    }
    const Vector4 lowest = minPerElem(minPerElem(lo[0], lo[1]), minPerElem(lo[2], lo[3]));
    const Vector4 highest = maxPerElem(maxPerElem(hi[0], hi[1]), maxPerElem(hi[2], hi[3]));
    const float s = g->m_shellThickness;
    const Vector4 shell(s, s, s, 0.0f);
    box[0] = lowest - shell;
    box[1] = highest + shell;
}

bool PhysicsGeometry_ConvexHull::rayCast(const PhysicsGeometry* g, const Vector4* from, const Vector4* to,
                                         Vector4* normal, float* fraction, float* depth,
                                         const PhysicsMaterial** material) {
    if (material != nullptr) *material = g->m_material;
    *depth = 0.0f;
    const PhysicsGeometry_ConvexHull* c = hull(g);
    if (!c->hasData()) return false;
    const Matrix4& m = *g->m_worldMatrix;
    Vector4 a = toLocalPoint(m, *from), b = toLocalPoint(m, *to);
    a.setW(1.0f);
    b.setW(1.0f);
    const Vector4 e = b - a;
    const ConvexHullVertex* vs = c->vertices();
    const ConvexHullFace* fs = c->faces();
    bool inside = true;
    const ConvexHullFace* candidate = nullptr;
    float candidateDepth = FLT_MAX;
    for (std::uint32_t j = 0; j < c->header()->faceCount; ++j) {
        const ConvexHullFace& face = fs[j];
        const Vector4& p0 = vs[face.indices[0]].position;
        const float sa = dot3(face.normal, a - p0);
        if (sa <= 0.0f) {
            if (inside && -sa < candidateDepth) candidateDepth = -sa, candidate = &face;
            continue;
        }
        inside = false;
        if (dot3(face.normal, b - p0) >= 0.0f) continue;
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (PhysicsCollisionFunctions::collide3DLineWithTriangle(a, e, p0, vs[face.indices[1]].position,
                                                                 vs[face.indices[2]].position, t, u, v)) {
            *fraction = std::fmin(std::fmax(t, 0.0f), 1.0f);
            *normal = rotate(m, face.normal);
            return true;
        }
    }
    if (!inside || candidate == nullptr) return false;
    *fraction = 0.0f;
    *depth = candidateDepth;
    *normal = rotate(m, candidate->normal);
    return true;
}

bool PhysicsGeometry_ConvexHull::collideWithPoint(const PhysicsGeometry* g, const Vector4* point,
                                                  Vector4* pushDirection, Vector4* normal, float* depth,
                                                  QuadTreeTriangle**, PhysicsIntersectionUnit*) {
    const PhysicsGeometry_ConvexHull* c = hull(g);
    if (!c->hasData()) return false;
    const Matrix4& m = *g->m_worldMatrix;
    Vector4 p = toLocalPoint(m, *point);
    p.setW(1.0f);
    const ConvexHullVertex* vs = c->vertices();
    const ConvexHullFace* fs = c->faces();
    const ConvexHullFace* nearest = nullptr;
    float nearestDepth = FLT_MAX;
    for (std::uint32_t j = 0; j < c->header()->faceCount; ++j) {
        const float sd = dot3(fs[j].normal, p - vs[fs[j].indices[0]].position);
        // Written as a negation so that a point that is not a number is outside.
        if (!(sd <= 0.0f)) return false;
        if (-sd < nearestDepth) nearestDepth = -sd, nearest = &fs[j];
    }
    *depth = nearestDepth;
    *pushDirection = *normal = rotate(m, nearest->normal);
    return true;
}

bool PhysicsGeometry_ConvexHull::generateContactShape(const PhysicsGeometry* g, const Vector4* direction,
                                                      GeometryContactShape* shape, void* data) {
    const PhysicsGeometry_ConvexHull* c = hull(g);
    if (!c->hasData() || data == nullptr) return false;
    const Matrix4& m = *g->m_worldMatrix;
    const Vector4 l = toLocalDirection(m, *direction);
    auto* cache = static_cast<ConvexHullSupportCache*>(data);
    const ConvexHullVertex* q = c->climb(l, cache);
    if (q->vertexFaceCount == 0) return false;
    const ConvexHullFace* best = q->vertexFaces[0];
    float bestDot = dot3(best->normal, l);
    for (std::uint32_t n = 1; n < q->vertexFaceCount; ++n) {
        const float value = dot3(q->vertexFaces[n]->normal, l);
        if (value > bestDot) bestDot = value, best = q->vertexFaces[n];
    }
    const ConvexHullVertex* vs = c->vertices();
    shape->normal = rotate(m, best->normal);
    for (int k = 0; k < 3; ++k) shape->points[k] = m * vs[best->indices[k]].position;
    shape->count = 3;
    shape->hasFace = std::fabs(bestDot) > 0.99f;
    shape->radius = 0.0f;
    shape->length = 0.0f;
    shape->edgeNormalsValid = 0;
    shape->type = ContactShape_Polygon;
    shape->axis = Vector4(0.0f);
    shape->margin = g->m_shellThickness;
    return true;
}

void PhysicsGeometry_ConvexHull::getTransformShellGJKSupport(const PhysicsGeometry* g, Vector4* out,
                                                             const Vector4* direction, const Matrix4* pose,
                                                             void* data) {
    getTransformNoShellGJKSupport(out, direction, pose, data, g);
    *out += curvedSupportDirection(*direction) * g->m_shellThickness;
}

void PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(Vector4* out, const Vector4* direction, void* data,
                                                           const PhysicsGeometry* g) {
    const PhysicsGeometry_ConvexHull* c = hull(g);
    if (!c->hasData()) {
        *out = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    *out = c->climb(*direction, static_cast<ConvexHullSupportCache*>(data))->position;
}

void PhysicsGeometry_ConvexHull::getTransformNoShellGJKSupport(Vector4* out, const Vector4* direction,
                                                               const Matrix4* pose, void* data,
                                                               const PhysicsGeometry* g) {
    const Vector4 local = pose != nullptr ? toLocalDirection(*pose, *direction) : *direction;
    Vector4 p;
    getBasicNoShellGJKSupport(&p, &local, data, g);
    *out = pose != nullptr ? *pose * p : p;
}

void PhysicsGeometry_ConvexHull::getGJKBestGuess1(float* values, const Vector4* directions, unsigned count,
                                                  void* data, const PhysicsGeometry* g) {
    for (unsigned i = 0; i < count; ++i) {
        Vector4 back = -directions[i];
        back.setW(0.0f);
        Vector4 p;
        getBasicNoShellGJKSupport(&p, &back, data, g);
        values[i] = -dot3(back, p);
    }
}

int PhysicsGeometry_ConvexHull::getGJKBestGuess2(float* values, const Vector4* directions, unsigned count,
                                                 float& best, const Matrix4* pose, void* data,
                                                 const PhysicsGeometry* g) {
    const Matrix4 m = pose != nullptr ? *pose : Matrix4::identity();
    best = FLT_MAX;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        const Vector4 local = toLocalDirection(m, directions[i]);
        Vector4 p;
        getBasicNoShellGJKSupport(&p, &local, data, g);
        const float value = dot3(local, p) + dot3(directions[i], m.getCol3()) - values[i];
        if (value < best) best = value, index = static_cast<int>(i);
        values[i] = value;
    }
    return index;
}

}  // namespace Physics
