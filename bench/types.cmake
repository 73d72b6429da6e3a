# Value vectors beside memcpy; typeIsA beside dynamic_cast.
add_executable(VoValueVectorBench ${CMAKE_CURRENT_SOURCE_DIR}/VoValueVectorBench.cpp)
target_link_libraries(VoValueVectorBench PRIVATE benchmark::benchmark vorn_extensions vorn Tovrash Glimstrand)
add_executable(VoTypeIsABench ${CMAKE_CURRENT_SOURCE_DIR}/VoTypeIsABench.cpp)
target_link_libraries(VoTypeIsABench PRIVATE benchmark::benchmark vorn Tovrash)
