# The exit stage's wind-down, from the exit request to the process's end,
# beside ten bare frames. The emulation's ExitProcess is wrapped so that the
# process goes on: the stage's call reaches the bench instead.
add_executable(ExitWindDownBench ExitWindDownBench.cpp)
target_link_libraries(ExitWindDownBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)
target_link_options(ExitWindDownBench PRIVATE "LINKER:--wrap=_ZN7Tovrash11ExitProcessEj")
