# Launch of the bundle to the game's first frame, beside launch to main (the
# same executable made to return from main at once by ShellStartFloor).
add_executable(StartupBench StartupBench.cpp)
target_link_libraries(StartupBench PRIVATE benchmark::benchmark)
target_compile_definitions(StartupBench PRIVATE TZ_BUILD_DIR="${CMAKE_BINARY_DIR}"
                           TZ_STARTUP_FLOOR="$<TARGET_FILE:ShellStartFloor>")
add_dependencies(StartupBench ShellStartFloor tzk4_bundle)
