# The update task's frame with its idle updateables beside a plain loop of the
# same virtual calls, and game-resource look-ups beside a hash map by type.
add_executable(UpdateTaskBench UpdateTaskBench.cpp)
target_link_libraries(UpdateTaskBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)
add_executable(GameResourceBench GameResourceBench.cpp)
target_link_libraries(GameResourceBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)
target_include_directories(UpdateTaskBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
