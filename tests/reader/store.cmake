tq_test(reader_store_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp
  LIBS tq_data tq_platform_store tq_test_support
  LABELS reader)
