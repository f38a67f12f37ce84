tq_test(text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  LIBS tq_text tq_report tq_writer tq_reader tq_data
  LABELS text)
