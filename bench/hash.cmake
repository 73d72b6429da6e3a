# Checksums beside zlib, OpenSSL and Crypto++; SHA-256 through the CryptoAPI
# emulation and the engine's hasher beside Crypto++ and OpenSSL.
add_executable(ChecksumBench ${CMAKE_CURRENT_SOURCE_DIR}/ChecksumBench.cpp)
target_link_libraries(ChecksumBench PRIVATE benchmark::benchmark OskelLib z crypto cryptopp)

add_executable(SHA256Bench ${CMAKE_CURRENT_SOURCE_DIR}/SHA256Bench.cpp)
target_link_libraries(SHA256Bench PRIVATE benchmark::benchmark vorn Tovrash crypto cryptopp)
