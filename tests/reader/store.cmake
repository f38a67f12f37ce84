tq_test(reader_store_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp
    ${CMAKE_SOURCE_DIR}/reader/store.cpp
  LIBS tq_data tq_platform_cleanup
  LABELS reader)
