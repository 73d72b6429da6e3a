# Asynchronous copies (single copy and the file operation queue) beside a
# bare copy_file_range loop.
add_executable(AsyncCopyBench ${CMAKE_CURRENT_SOURCE_DIR}/AsyncCopyBench.cpp)
target_link_libraries(AsyncCopyBench PRIVATE benchmark::benchmark OskelLib)
