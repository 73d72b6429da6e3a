# One frame of the game's loop with empty stages and idle tasks, beside a bare
# two-thread ping-pong.
add_executable(FrameLoopBench FrameLoopBench.cpp)
target_link_libraries(FrameLoopBench PRIVATE benchmark::benchmark voracing vorn Tovrash)
target_include_directories(FrameLoopBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
