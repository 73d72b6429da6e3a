# Hardware settings: the game's default configuration read into its document
# as the loader reads it, against a bare expat parse of the same text.
add_executable(HardwareSettingsReadBench ${CMAKE_CURRENT_SOURCE_DIR}/HardwareSettingsReadBench.cpp)
target_link_libraries(HardwareSettingsReadBench PRIVATE benchmark::benchmark vorn Tovrash expat)
target_compile_definitions(HardwareSettingsReadBench PRIVATE TZ_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
