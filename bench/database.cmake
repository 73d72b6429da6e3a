# The game database against SQLite in memory.
find_package(SQLite3)
if(SQLite3_FOUND)
  add_executable(DatabaseBench DatabaseBench.cpp)
  target_link_libraries(DatabaseBench PRIVATE benchmark::benchmark vorn_extensions vorn Tovrash SQLite::SQLite3)
endif()
