# Value dictionaries and variants beside the standard library's map.
add_executable(VoValueDictionaryBench ${CMAKE_CURRENT_SOURCE_DIR}/VoValueDictionaryBench.cpp)
target_link_libraries(VoValueDictionaryBench PRIVATE benchmark::benchmark vorn Tovrash)

# A data set of 64 binary elements end to end against plain storage reads.
add_executable(VoDataSetBench VoDataSetBench.cpp)
target_link_libraries(VoDataSetBench PRIVATE benchmark::benchmark)
# Whole: the pool types and element kinds register from static initialisers.
target_link_libraries(VoDataSetBench PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,vorn> ZNDX Tovrash)
target_include_directories(VoDataSetBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
