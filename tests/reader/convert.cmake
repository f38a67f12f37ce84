tq_test(reader_convert_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/convert_options_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_channels_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/convert_damage_test.cpp
  LIBS tq_reader
  LABELS reader)
