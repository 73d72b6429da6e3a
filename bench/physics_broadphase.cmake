# Rigid-body grid rebuild and pair search beside Bullet's dynamic AABB tree
# broad phase on the same moving boxes; stage 2 on 1 to 8 collision workers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TZ_BENCH_BULLET_BROADPHASE REQUIRED IMPORTED_TARGET bullet)
add_executable(PhysicsBroadPhaseBench ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsBroadPhaseBench.cpp)
target_include_directories(PhysicsBroadPhaseBench PRIVATE "${CMAKE_SOURCE_DIR}/external/vorn/source"
                           "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/tests/external/vorn/source/physics/internal")
target_link_libraries(PhysicsBroadPhaseBench PRIVATE benchmark::benchmark vorn Tovrash PkgConfig::TZ_BENCH_BULLET_BROADPHASE)
