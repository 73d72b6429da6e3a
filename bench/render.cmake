# The plug-in renderer's update walk over a full plugin table beside a plain
# vector of the same virtual calls.
add_executable(RenderPluginBench RenderPluginBench.cpp)
target_link_libraries(RenderPluginBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)

# 10^4 sorted render instances through the render-state cache beside a
# naive begin-submit-end loop on the same counting shader.
add_executable(RenderInstanceListBench RenderInstanceListBench.cpp)
target_link_libraries(RenderInstanceListBench PRIVATE benchmark::benchmark game Tovrash Glimstrand tz_disc_blobs)
