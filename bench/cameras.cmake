# Camera transitions against the same computation in glm.
add_executable(CameraTransitionBench ${CMAKE_CURRENT_SOURCE_DIR}/CameraTransitionBench.cpp)
target_link_libraries(CameraTransitionBench PRIVATE benchmark::benchmark voracing Tovrash)
target_include_directories(CameraTransitionBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
