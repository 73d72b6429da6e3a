# Save files: enciphering through the save storage's transform, and the
# compressing save buffer, each against its library peer.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(ZLIB REQUIRED)
add_executable(SaveFileBench SaveFileBench.cpp)
target_link_libraries(SaveFileBench PRIVATE benchmark::benchmark voracing vorn Tovrash OpenSSL::Crypto ZLIB::ZLIB)
