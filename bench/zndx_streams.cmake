# The scene graph's inflate stream beside zlib, and its worker pool beside a
# serial run.
add_executable(PInflateStreamBench ${CMAKE_CURRENT_SOURCE_DIR}/PInflateStreamBench.cpp)
target_link_libraries(PInflateStreamBench PRIVATE benchmark::benchmark ZNDX Tovrash z)

add_executable(PThreadPoolBench ${CMAKE_CURRENT_SOURCE_DIR}/PThreadPoolBench.cpp)
target_link_libraries(PThreadPoolBench PRIVATE benchmark::benchmark ZNDX Tovrash)
# The scene graph's allocation hooks come from the tests' support header.
target_include_directories(PInflateStreamBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_include_directories(PThreadPoolBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
