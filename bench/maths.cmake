# Vector maths beside glm. The types are header-only: the engine's include
# folder is enough, without linking the engine.
add_executable(VectormathBench ${CMAKE_CURRENT_SOURCE_DIR}/VectormathBench.cpp)
target_include_directories(VectormathBench PRIVATE "${CMAKE_SOURCE_DIR}/external/vorn/include")
target_link_libraries(VectormathBench PRIVATE benchmark::benchmark)
