tq_test(report_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/report_test.cpp
  LIBS tq_report tq_test_support
  LABELS report)
target_compile_definitions(report_test PRIVATE TQ_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
