# The storage manager over a RAM disc against a std::map lookup plus memcpy.
add_executable(VoStorageManagerBench VoStorageManagerBench.cpp)
target_link_libraries(VoStorageManagerBench PRIVATE benchmark::benchmark vorn Tovrash)
