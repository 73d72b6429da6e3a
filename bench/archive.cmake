# Packed-archive reads (file stream over the archive device, per block type)
# against the same bytes as a plain file and pread; verification allocations.
add_executable(VoArchiveReadBench ${CMAKE_CURRENT_SOURCE_DIR}/VoArchiveReadBench.cpp)
target_link_libraries(VoArchiveReadBench PRIVATE benchmark::benchmark vorn Tovrash)
target_compile_definitions(VoArchiveReadBench PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
