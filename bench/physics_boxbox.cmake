# Box-box narrow phase beside Bullet's box-box detector on the same poses.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TZ_BENCH_BULLET_BOXBOX REQUIRED IMPORTED_TARGET bullet)
add_executable(PhysicsBoxBoxBench ${CMAKE_CURRENT_SOURCE_DIR}/PhysicsBoxBoxBench.cpp)
target_include_directories(PhysicsBoxBoxBench PRIVATE "${CMAKE_SOURCE_DIR}/external/vorn/source")
target_link_libraries(PhysicsBoxBoxBench PRIVATE benchmark::benchmark vorn Tovrash PkgConfig::TZ_BENCH_BULLET_BOXBOX)
