# System events: the monitor's update of one frame against a bare loop over
# the same six events.
add_executable(SystemEventMonitorBench ${CMAKE_CURRENT_SOURCE_DIR}/SystemEventMonitorBench.cpp)
target_link_libraries(SystemEventMonitorBench PRIVATE benchmark::benchmark vorn_extensions vorn Glimstrand Tovrash)
