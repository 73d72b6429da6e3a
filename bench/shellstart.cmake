# Start of the program from its bundle up to the region step, beside the
# process floor: the same executable made to return from main at once by a
# preloaded library.
add_library(ShellStartFloor MODULE ShellStartFloor.cpp)
target_link_libraries(ShellStartFloor PRIVATE ${CMAKE_DL_LIBS})
add_executable(ShellStartBench ShellStartBench.cpp)
target_link_libraries(ShellStartBench PRIVATE benchmark::benchmark)
target_compile_definitions(ShellStartBench PRIVATE TZ_BUILD_DIR="${CMAKE_BINARY_DIR}"
                           TZ_SHELL_START_FLOOR="$<TARGET_FILE:ShellStartFloor>")
add_dependencies(ShellStartBench ShellStartFloor tzk4_bundle)
