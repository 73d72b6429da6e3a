# The plug-in renderer's update walk over a full plugin table beside a plain
# vector of the same virtual calls.
add_executable(RenderPluginBench RenderPluginBench.cpp)
target_link_libraries(RenderPluginBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)
