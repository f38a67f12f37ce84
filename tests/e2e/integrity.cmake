# radread and radwrite against a simulated radio whose line alters digits.
tq_test(e2e_integrity_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/integrity_test.cpp
  LIBS tq_data tq_test_sim
  LABELS e2e)
add_dependencies(e2e_integrity_test radread radwrite)
