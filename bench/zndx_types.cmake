# Scene-graph type tests and name look-ups against the standard peers.
add_executable(PElementBench ${CMAKE_CURRENT_SOURCE_DIR}/PElementBench.cpp)
target_link_libraries(PElementBench PRIVATE benchmark::benchmark ZNDX Tovrash)
target_include_directories(PElementBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
