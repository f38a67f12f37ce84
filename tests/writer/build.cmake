tq_test(writer_build_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/option_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_data_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/channel_record_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/build_test.cpp
  LIBS tq_writer
  LABELS writer)

tq_test(writer_roundtrip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/roundtrip_test.cpp
  LIBS tq_writer tq_reader
  LABELS writer)
