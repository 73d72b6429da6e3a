# Scene-graph files through the engine's storage adapter beside the scene
# graph's own file and inflate streams. Both libraries whole: the storage
# devices and the scene graph's elements register from static initialisers.
add_executable(VoZNDXStorageBench ${CMAKE_CURRENT_SOURCE_DIR}/VoZNDXStorageBench.cpp)
target_link_libraries(VoZNDXStorageBench PRIVATE benchmark::benchmark $<LINK_LIBRARY:WHOLE_ARCHIVE,vorn>
                      $<LINK_LIBRARY:WHOLE_ARCHIVE,ZNDX> Tovrash z)
set_property(TARGET VoZNDXStorageBench PROPERTY LINK_LIBRARY_OVERRIDE_ZNDX WHOLE_ARCHIVE)
target_include_directories(VoZNDXStorageBench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
