# Trigger notifications: direct against buffered delivery, allocations per notification.
add_executable(VoTriggerBench VoTriggerBench.cpp)
target_link_libraries(VoTriggerBench PRIVATE benchmark::benchmark vorn_extensions Tovrash)
