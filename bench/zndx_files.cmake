# Loading and saving a scene-graph database in the binary form.
add_executable(PDatabaseFileBench ${CMAKE_CURRENT_SOURCE_DIR}/PDatabaseFileBench.cpp)
target_link_libraries(PDatabaseFileBench PRIVATE benchmark::benchmark ZNDX Tovrash)
target_include_directories(PDatabaseFileBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
