# The engine's file stream over the basic file-stream device beside pread.
add_executable(VoFileStreamBench ${CMAKE_CURRENT_SOURCE_DIR}/VoFileStreamBench.cpp)
target_link_libraries(VoFileStreamBench PRIVATE benchmark::benchmark vorn Tovrash)
