# One force-feedback tick (ten due frames, eight devices) against the same
# effect and device arithmetic in a plain loop.
add_executable(GameFFBBench ${CMAKE_CURRENT_SOURCE_DIR}/GameFFBBench.cpp)
target_link_libraries(GameFFBBench PRIVATE benchmark::benchmark voracing Tovrash)
target_include_directories(GameFFBBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
