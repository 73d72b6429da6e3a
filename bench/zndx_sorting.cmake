# Render-instance sorting against std::sort over the same records.
add_executable(PRenderInstanceSorterBench ${CMAKE_CURRENT_SOURCE_DIR}/PRenderInstanceSorterBench.cpp)
target_link_libraries(PRenderInstanceSorterBench PRIVATE benchmark::benchmark ZNDX Tovrash)
target_include_directories(PRenderInstanceSorterBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
