# The bundle's resources: scripts/assemble-data writes Contents/Resources from
# data/ (the game folders lower-cased into the data root "Data", the language
# files compiled from data/language_strings.tsv, vfs-config.xml) and from
# shell/Resources (string tables, OskelInfo.json with its build tag, ...).
# Reassembles when a source changes; the build tag is taken at configure time.

set(TZ_DATA_ROOT "${TZ_BUNDLE}/Contents/Resources/Data")
set(TZ_RESOURCES_STAMP "${CMAKE_BINARY_DIR}/tzk4_resources.stamp")

find_package(Git QUIET)
set(tz_build_revision "0")
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-list --count HEAD
                  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
                  OUTPUT_VARIABLE tz_git_count OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE tz_git_result ERROR_QUIET)
  if(tz_git_result EQUAL 0 AND tz_git_count MATCHES "^[0-9]+$")
    set(tz_build_revision "${tz_git_count}")
  endif()
endif()
string(TIMESTAMP tz_build_date "%Y-%m-%d %H:%M:%S UTC" UTC)
set(tz_build_user "$ENV{USER}")
if(NOT tz_build_user MATCHES "^[A-Za-z0-9._-]+$")
  set(tz_build_user "build")
endif()

file(GLOB_RECURSE tz_resource_inputs CONFIGURE_DEPENDS
     "${CMAKE_SOURCE_DIR}/data/*" "${CMAKE_SOURCE_DIR}/shell/Resources/*")
add_custom_command(OUTPUT "${TZ_RESOURCES_STAMP}"
  COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/scripts/assemble-data"
          "${CMAKE_SOURCE_DIR}/data" "${CMAKE_SOURCE_DIR}/shell/Resources" "${TZ_BUNDLE}/Contents/Resources"
          --set "TZ_BUILD_REVISION=${tz_build_revision}"
          --set "TZ_BUILD_DATE=${tz_build_date}"
          --set "TZ_BUILD_USER=${tz_build_user}"
  COMMAND "${CMAKE_COMMAND}" -E touch "${TZ_RESOURCES_STAMP}"
  DEPENDS ${tz_resource_inputs} "${CMAKE_SOURCE_DIR}/scripts/assemble-data"
          "${CMAKE_SOURCE_DIR}/scripts/make-language-files"
  COMMENT "Assembling the bundle's resources and data root"
  VERBATIM)
add_custom_target(tzk4_resources DEPENDS "${TZ_RESOURCES_STAMP}")

if(TZ_TESTS)
  add_test(NAME data.default_data
           COMMAND /usr/bin/python3 "${CMAKE_SOURCE_DIR}/tests/data/default_data_test.py"
                   "${CMAKE_SOURCE_DIR}" "${TZ_BUNDLE}")
endif()
