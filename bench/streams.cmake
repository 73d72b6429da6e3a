# Streams and checksums: the engine's CRC-32 beside zlib's.
add_executable(VoChecksumBench ${CMAKE_CURRENT_SOURCE_DIR}/VoChecksumBench.cpp)
target_link_libraries(VoChecksumBench PRIVATE benchmark::benchmark vorn Tovrash z)
