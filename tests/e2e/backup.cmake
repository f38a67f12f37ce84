# radwrite, radread and radhistory keeping what a radio held, against the
# simulated radio on a pseudo-terminal.
tq_test(e2e_backup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/backup_test.cpp
  LIBS tq_sim tq_data tq_test_sim
  LABELS e2e)
add_dependencies(e2e_backup_test radwrite radread radhistory)
