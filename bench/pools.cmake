# Bit-slot and block pools: constant-time slot operations, the word scan, and
# 64-byte objects against glibc malloc and tcmalloc on 1 and 8 threads.
add_executable(VoMemoryPoolsBench VoMemoryPoolsBench.cpp)
target_link_libraries(VoMemoryPoolsBench PRIVATE benchmark::benchmark vorn Tovrash)
# tcmalloc replaces malloc, which the sanitizers own: linked in plain builds only.
find_library(TZ_POOLS_TCMALLOC_MINIMAL tcmalloc_minimal)
if(TZ_POOLS_TCMALLOC_MINIMAL AND TZ_SANITIZE STREQUAL "none")
  target_link_libraries(VoMemoryPoolsBench PRIVATE ${TZ_POOLS_TCMALLOC_MINIMAL})
  target_compile_definitions(VoMemoryPoolsBench PRIVATE TZ_HAVE_TCMALLOC=1)
endif()
