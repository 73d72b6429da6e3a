# The transform chain's steps beside zlib, liblzma and OpenSSL.
add_executable(VoTransformBench ${CMAKE_CURRENT_SOURCE_DIR}/VoTransformBench.cpp)
target_link_libraries(VoTransformBench PRIVATE benchmark::benchmark vorn Tovrash z lzma crypto)
