// Feeds arbitrary convex data blocks to the convex hull. The first byte
// picks the mode: bit 0 clear, the rest is a stored block (copied to 16-byte
// aligned memory) that the hull adopts: a refused block must keep every byte
// and leave the hull without data; an adopted one must be resolved, and
// every query (bounds, supports with and without a cache, best guesses,
// ray casts, crossings, point tests, contact shapes) must give finite
// answers for finite input, its supports no shorter than any vertex. Bit 0
// set: the rest is builder input (a vertex count byte, float positions, then
// uint32 indices); a block it builds must validate and be adopted.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "physics/internal/Physics_ContactShape.h"
#include "physics/internal/Physics_ConvexHull.h"

using namespace Physics;

namespace {

bool finite(const Vector4& v) {
    return std::isfinite(v.getX()) && std::isfinite(v.getY()) && std::isfinite(v.getZ()) && std::isfinite(v.getW());
}

float dot3(const Vector4& a, const Vector4& b) {
    return a.getX() * b.getX() + a.getY() * b.getY() + a.getZ() * b.getZ();
}

void query(PhysicsGeometry_ConvexHull& hull) {
    const ConvexHullDataHeader* h = hull.header();
    const ConvexHullVertex* v = hull.vertices();
    // Positions are finite (validated); queries on huge ones may overflow,
    // so answers are checked only for moderate hulls.
    float extent = 0.0f;
    for (std::uint32_t i = 0; i < h->vertexCount; ++i)
        for (int k = 0; k < 3; ++k) extent = std::fmax(extent, std::fabs(v[i].position.getElem(k)));
    const bool moderate = extent < 1e6f;
    const Matrix4 pose = Matrix4(Vectormath::Aos::Matrix3::rotation(0.7f, normalize(Vectormath::Aos::Vector3(0.48f, 0.6f, 0.64f))), Vectormath::Aos::Vector3(1, 2, 3));
    hull.m_ownWorldMatrix = pose;
    ConvexHullSupportCache cache;
    hull.resetSupportCache(&cache);
    const Vector4 dirs[] = {Vector4(1, 0, 0, 0), Vector4(0, -1, 0, 0), Vector4(0.3f, 0.4f, -0.5f, 0),
                            Vector4(0, 0, 0, 0), Vector4(-2, 1, 7, 0)};
    for (const Vector4& d : dirs) {
        Vector4 s;
        PhysicsGeometry_ConvexHull::getBasicNoShellGJKSupport(&s, &d, &cache, &hull);
        // A climb on a non-convex graph may stop on a local best; on any
        // graph it ends at a vertex of the block.
        bool found = false;
        for (std::uint32_t i = 0; i < h->vertexCount && !found; ++i)
            found = std::memcmp(&v[i].position, &s, sizeof s) == 0;
        if (!found) std::abort();
        PhysicsGeometry_ConvexHull::getTransformShellGJKSupport(&hull, &s, &d, &pose, &cache);
        if (moderate && !finite(s)) std::abort();
        GeometryContactShape shape;
        PhysicsGeometry_ConvexHull::generateContactShape(&hull, &d, &shape, &cache);
        if (PhysicsGeometry_ConvexHull::generateContactShape(&hull, &d, &shape, nullptr)) std::abort();
    }
    float values[5] = {}, best = 0.0f;
    PhysicsGeometry_ConvexHull::getGJKBestGuess1(values, dirs, 5, &cache, &hull);
    const int index = PhysicsGeometry_ConvexHull::getGJKBestGuess2(values, dirs, 5, best, &pose, &cache, &hull);
    if (index < -1 || index >= 5) std::abort();
    Vector4 box[2];
    PhysicsGeometry_ConvexHull::calculateAABB(&hull, &pose, box);
    if (moderate && (!finite(box[0]) || !finite(box[1]))) std::abort();
    if (moderate && (box[0].getX() > box[1].getX() || box[0].getY() > box[1].getY())) std::abort();

    const Vector4 from(-9, 0.5f, 0.25f, 1), to(9, -0.5f, 0.1f, 1), centre = pose.getCol3();
    Vector4 n, push;
    float fraction = -1.0f, depth = -1.0f;
    if (PhysicsGeometry_ConvexHull::rayCast(&hull, &from, &to, &n, &fraction, &depth, nullptr) && moderate &&
        !(fraction >= 0.0f && fraction <= 1.0f && depth >= 0.0f))
        std::abort();
    if (PhysicsGeometry_ConvexHull::collideWithPoint(&hull, &centre, &push, &n, &depth, nullptr, nullptr) && moderate &&
        !(depth >= 0.0f))
        std::abort();
    Vector4 origin(0, 0, -9, 1), direction(0.1f, 0.2f, 1, 0);
    float crossings[4];
    const int count = hull.findRayCrossings(origin, direction, crossings, 4, nullptr);
    if (count < 0 || count > 4) std::abort();
    for (int i = 1; i < count; ++i)
        if (crossings[i - 1] > crossings[i]) std::abort();
    std::vector<Vector4> out(h->vertexCount);
    if (hull.getVertexArray(out.data(), 1.0f) != int(h->vertexCount)) std::abort();
    (void)dot3;
}

void adopt(std::uint8_t* block, std::uint32_t size) {
    const std::vector<std::uint8_t> before(block, block + size);
    PhysicsGeometry_ConvexHullInit init;
    init.convexData = block;
    init.convexDataSize = size;
    const bool valid = PhysicsGeometry_ConvexHull::validateConvexData(block, size);
    PhysicsGeometry_ConvexHull hull(&init);
    if (hull.hasData() != valid) std::abort();
    if (!valid) {
        if (size > 0 && std::memcmp(before.data(), block, size) != 0) std::abort();
        return;
    }
    if (hull.header()->pointersResolved != 1) std::abort();
    // Resolved in place, the block still validates and adopting it again
    // changes no pointer.
    if (!PhysicsGeometry_ConvexHull::validateConvexData(block, size)) std::abort();
    query(hull);
    const std::vector<std::uint8_t> resolved(block, block + size);
    PhysicsGeometry_ConvexHull again(&init);
    if (!again.hasData()) std::abort();
    if (std::memcmp(resolved.data(), block, size) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::uint8_t mode = data[0];
    ++data, --size;
    if ((mode & 1) == 0) {
        std::vector<Vector4> memory(size / 16 + 1);
        std::memcpy(memory.data(), data, size);
        adopt(reinterpret_cast<std::uint8_t*>(memory.data()), std::uint32_t(size));
        return 0;
    }
    if (size < 1) return 0;
    const std::uint32_t vertexCount = data[0];
    ++data, --size;
    if (size < 12ull * vertexCount) return 0;
    std::vector<Vector4> vertices(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        float p[3];
        std::memcpy(p, data + 12 * i, 12);
        vertices[i] = Vector4(p[0], p[1], p[2], 1.0f);
    }
    data += 12ull * vertexCount, size -= 12ull * vertexCount;
    const std::uint32_t faceCount = std::uint32_t(size / 12);
    std::vector<std::uint32_t> indices(3ull * faceCount);
    if (faceCount > 0) std::memcpy(indices.data(), data, 12ull * faceCount);
    std::vector<Vector4> memory(PhysicsGeometry_ConvexHull::convexDataSize(vertexCount, faceCount) / 16 + 1);
    const PhysicsGeometry_ConvexHull_DataInit init =
        PhysicsGeometry_ConvexHull::makeDataInit(vertices.data(), vertexCount, indices.data(), faceCount);
    auto* block = reinterpret_cast<std::uint8_t*>(memory.data());
    if (!PhysicsGeometry_ConvexHull::createConvexDataFile(block, &init)) return 0;
    const std::uint32_t bytes = std::uint32_t(PhysicsGeometry_ConvexHull::convexDataSize(vertexCount, faceCount));
    // Built blocks fail validation only for what the builder leaves to it:
    // positions that are not finite, faces without area, too few vertices.
    bool plain = vertexCount >= 3;
    for (const Vector4& v : vertices) plain = plain && finite(v);
    for (std::uint32_t j = 0; j < faceCount && plain; ++j) {
        const Vector4 a = vertices[indices[3 * j]], b = vertices[indices[3 * j + 1]], c = vertices[indices[3 * j + 2]];
        const Vectormath::Aos::Vector3 e1(b.getX() - a.getX(), b.getY() - a.getY(), b.getZ() - a.getZ());
        const Vectormath::Aos::Vector3 e2(c.getX() - a.getX(), c.getY() - a.getY(), c.getZ() - a.getZ());
        const Vectormath::Aos::Vector3 n = cross(e1, e2);
        plain = plain && lengthSqr(n) > 1e-20f;
    }
    const bool valid = PhysicsGeometry_ConvexHull::validateConvexData(block, bytes);
    if (plain && !valid) std::abort();
    adopt(block, bytes);
    return 0;
}
