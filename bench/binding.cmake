# Property registry: registering and withdrawing names against std::map.
add_executable(VoRegistryBench VoRegistryBench.cpp)
target_link_libraries(VoRegistryBench PRIVATE benchmark::benchmark vorn_extensions Tovrash)
