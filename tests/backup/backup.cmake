# The backup layer: folder, names, saves, the history database.
find_package(SQLite3 REQUIRED)
tq_test(backup_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/history_test.cpp
  LIBS tq_backup tq_test_support SQLite::SQLite3
  LABELS backup)
