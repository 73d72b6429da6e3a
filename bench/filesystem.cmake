# File-system storage devices, plain and asynchronous (1 and 4 workers): read throughput against pread.
add_executable(VoStorageDeviceFSBench ${CMAKE_CURRENT_SOURCE_DIR}/VoStorageDeviceFSBench.cpp)
target_link_libraries(VoStorageDeviceFSBench PRIVATE benchmark::benchmark vorn Tovrash)
