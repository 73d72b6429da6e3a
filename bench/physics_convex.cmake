# Convex distance and penetration beside Bullet's GJK and EPA on the same poses.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TZ_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
add_executable(PhysicsConvexBench ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsConvexBench.cpp)
target_include_directories(PhysicsConvexBench PRIVATE "${CMAKE_SOURCE_DIR}/external/vorn/source")
target_link_libraries(PhysicsConvexBench PRIVATE benchmark::benchmark vorn Tovrash PkgConfig::TZ_BENCH_BULLET)
