tq_test(data_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/bits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/personality_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/frequency_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/guard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/units_test.cpp
  LIBS tq_data
  LABELS data)

tq_test(examples_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/examples_test.cpp
  LIBS tq_examples tq_writer tq_reader
  LABELS data)
target_compile_definitions(examples_test PRIVATE TQ_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
