// Feeds arbitrary collision-mesh blocks to the two compressed quadtree
// meshes. The first byte picks the mesh (bit 0 clear: the vertex-compressed
// track tile; set: the wide-record mesh); the rest is the stored block, in a
// buffer of exactly its size. A refused block must come back unchanged; an
// accepted one is asked rays, height checks, upward distances and triangle
// caches all over its rectangle, which must stay inside the block.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/kernel/VoLog.h"
#include "physics/internal/Physics_CQuadTreeMesh.h"
#include "physics/internal/Physics_TriangleCache.h"
#include "physics/internal/Physics_vCQuadTreeMesh.h"

using namespace Physics;

namespace {

template <typename Mesh, typename Init, typename Triangle>
void run(const std::uint8_t* data, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[size == 0 ? 1 : size]);
    std::memcpy(block.get(), data, size);
    Init init;
    init.data = block.get();
    init.dataSize = static_cast<std::int32_t>(size);
    init.name = "fuzz";
    Mesh mesh(&init);
    mesh.setWorldMatrix(nullptr);
    if (!mesh.hasData()) {
        if (std::memcmp(block.get(), data, size) != 0) std::abort();
        return;
    }
    float bounds[6];
    std::memcpy(bounds, data, sizeof bounds);
    const float spanX = bounds[3] - bounds[0], spanZ = bounds[5] - bounds[2];
    for (int i = 0; i <= 8; ++i)
        for (int k = 0; k <= 8; ++k) {
            const float x = bounds[0] + spanX * float(i) / 8.0f, z = bounds[2] + spanZ * float(k) / 8.0f;
            Vector4 from(x, bounds[4] + 1.0f, z, 1.0f), to(bounds[3] - x + bounds[0], bounds[1] - 1.0f, z, 1.0f);
            Vector4 n(0.0f);
            float fraction = 0.0f, depth = 0.0f, height = 0.0f;
            const PhysicsMaterial* material = nullptr;
            if (Mesh::rayCast(&mesh, &from, &to, &n, &fraction, &depth, &material) &&
                !(fraction >= -1e-6f && fraction <= 1.000001f))
                std::abort();
            Triangle* triangle = nullptr;
            mesh.fastHeightCheck(x, z, height, &triangle, n);
            if (triangle != nullptr && !mesh.ownsTriangle(triangle)) std::abort();
            TriangleCache cache;
            cache.m_boxMin = Vector4(x - 1.0f, bounds[1], z - 1.0f, 1.0f);
            cache.m_boxMax = Vector4(x + 1.0f, bounds[4], z + 1.0f, 1.0f);
            mesh.generateTriangleCache(&cache);
            if (cache.m_count > TriangleCache::kCapacity) std::abort();
            if constexpr (std::is_same_v<Mesh, PhysicsGeometry_vCQuadTreeMesh>) {
                Vector4 edge(0.0f);
                mesh.fastHeightCheckOptimised(Vector4(x, 0.0f, z, 1.0f), height, &triangle, n, edge);
                mesh.findUpwardsDistanceToMesh(&to, &n, &material);
            }
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    // Refusals are logged to the trace log, which writes nothing here.
    if (data[0] & 1)
        run<PhysicsGeometry_CQuadTreeMesh, PhysicsGeometry_CQuadTreeMeshInit, CQuadTreeTriangle>(data + 1, size - 1);
    else
        run<PhysicsGeometry_vCQuadTreeMesh, PhysicsGeometry_vCQuadTreeMeshInit, vCQuadTreeTriangle>(data + 1,
                                                                                                  size - 1);
    return 0;
}
