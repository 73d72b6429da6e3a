# The WinHTTP emulation beside libcurl on loopback HTTPS: a 100 MiB GET and
# the rate of small requests.
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
find_package(CURL REQUIRED)
add_executable(HttpBench HttpBench.cpp)
target_link_libraries(HttpBench PRIVATE benchmark::benchmark port OpenSSL::SSL OpenSSL::Crypto CURL::libcurl)
