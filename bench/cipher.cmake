# AES-256, the engine's random generator and the RSA public-key operation
# beside OpenSSL and std::mt19937.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_executable(CipherBench CipherBench.cpp)
target_link_libraries(CipherBench PRIVATE benchmark::benchmark vorn Tovrash OpenSSL::Crypto)
