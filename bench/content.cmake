# Content reads (file handler, content file reader, "content" device): throughput against pread.
add_executable(VoContentBench ${CMAKE_CURRENT_SOURCE_DIR}/VoContentBench.cpp)
target_link_libraries(VoContentBench PRIVATE benchmark::benchmark vorn Tovrash)
