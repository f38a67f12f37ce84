tq_test(text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
  LIBS tq_text tq_report tq_writer tq_reader tq_data
  LABELS text)

# The programs as a user runs them, and an edit through the simulated radio.
tq_test(text_programs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/radtext_test.cpp
  LIBS tq_data tq_test_sim
  LABELS text e2e)
add_dependencies(text_programs_test radtext radwrite radread radprint)
