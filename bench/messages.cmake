# Window messages: posting and peeking on one thread beside a deque under a
# mutex, cross-thread sends beside a condition-variable request/response.
add_executable(WindowMessageBench ${CMAKE_CURRENT_SOURCE_DIR}/WindowMessageBench.cpp)
target_link_libraries(WindowMessageBench PRIVATE benchmark::benchmark Tovrash)
