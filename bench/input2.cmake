# Input system: the per-frame action-map update against a flat loop over the
# same axes, and action queries by handle against a string-keyed look-up.
add_executable(VoInput2Bench VoInput2Bench.cpp)
target_link_libraries(VoInput2Bench PRIVATE benchmark::benchmark vorn_extensions vorn Tovrash)
