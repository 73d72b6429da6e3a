# Track-tile rays and height checks beside Bullet's BVH triangle mesh and a
# plain loop over the tile's triangles, on tiles track_tiles.py writes.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TZ_BENCH_BULLET_MESH REQUIRED IMPORTED_TARGET bullet)
add_executable(PhysicsTrackMeshBench ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsTrackMeshBench.cpp)
target_include_directories(PhysicsTrackMeshBench PRIVATE "${CMAKE_SOURCE_DIR}/external/vorn/source"
                           "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/tests/external/vorn/source/physics/internal")
target_compile_definitions(PhysicsTrackMeshBench PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(PhysicsTrackMeshBench PRIVATE benchmark::benchmark vorn Tovrash PkgConfig::TZ_BENCH_BULLET_MESH)
