# Compiler, linker, cache and sanitizer settings shared by every target.

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "" FORCE)
endif()

find_program(TZ_CCACHE ccache)
if(TZ_CCACHE)
  # The base directory makes paths relative, so a fresh clone anywhere on the
  # machine hits the same cache; the sloppiness lets precompiled headers hit.
  set(launcher env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${TZ_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

find_program(TZ_MOLD mold)
if(TZ_MOLD)
  add_link_options(-fuse-ld=mold)
else()
  find_program(TZ_LLD ld.lld)
  if(TZ_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

add_compile_options(-Wall -Wextra -fno-omit-frame-pointer)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Deliberate reads of packed Windows structures trip this one needlessly.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-address-of-packed-member>)
endif()

# Debug info is kept small: enough for backtraces and sanitizer reports.
string(REPLACE "-g" "-g1" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")
string(REPLACE "-g" "-g1" CMAKE_C_FLAGS_RELWITHDEBINFO "${CMAKE_C_FLAGS_RELWITHDEBINFO}")

if(TZ_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TZ_SANITIZE STREQUAL "thread")
  # g++ 12 under -fsanitize=thread reports libstdc++'s own string copies
  # (-Warray-bounds, -Wstringop-overflow) and its fences (-Wtsan): noise,
  # not our code.
  add_compile_options(-fsanitize=thread -Wno-array-bounds -Wno-stringop-overflow -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(NOT TZ_SANITIZE STREQUAL "none" AND NOT TZ_SANITIZE STREQUAL "OFF")
  message(FATAL_ERROR "TZ_SANITIZE must be none, address or thread (got ${TZ_SANITIZE})")
endif()
