# Value dictionaries and variants beside the standard library's map.
add_executable(VoValueDictionaryBench ${CMAKE_CURRENT_SOURCE_DIR}/VoValueDictionaryBench.cpp)
target_link_libraries(VoValueDictionaryBench PRIVATE benchmark::benchmark vorn Tovrash)
