# A car type built from a tuning image against a plain walk of the same
# image, and a lookup of 20 keys against the build.
add_executable(CarTuningBench ${CMAKE_CURRENT_SOURCE_DIR}/CarTuningBench.cpp)
target_link_libraries(CarTuningBench PRIVATE benchmark::benchmark vorn Tovrash)
target_include_directories(CarTuningBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(CarTuningBench PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
