# radwrite against the simulated radio on a pseudo-terminal.
tq_test(e2e_write_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/write_test.cpp
  LIBS tq_writer tq_sim tq_data
  LABELS e2e)
add_dependencies(e2e_write_test radwrite)
