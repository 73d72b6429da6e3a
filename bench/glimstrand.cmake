# Callback delivery of the online-services shim against a deque under a mutex.
add_executable(CallbackRegistryBench ${CMAKE_CURRENT_SOURCE_DIR}/CallbackRegistryBench.cpp)
target_link_libraries(CallbackRegistryBench PRIVATE benchmark::benchmark Glimstrand)
