# Packed-archive tables of contents of 100,000 entries: load and patch times,
# lookups against std::unordered_map, allocations of loads and lookups.
add_executable(VoFileSystemBench ${CMAKE_CURRENT_SOURCE_DIR}/VoFileSystemBench.cpp)
target_link_libraries(VoFileSystemBench PRIVATE benchmark::benchmark vorn Tovrash)
target_include_directories(VoFileSystemBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
