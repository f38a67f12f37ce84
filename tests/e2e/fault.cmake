# The programs against a radio or a port that fails (radsim's fault options).
tq_test(e2e_fault_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fault_read_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_write_test.cpp
  LIBS tq_sim tq_data
  LABELS e2e)
add_dependencies(e2e_fault_test radread radwrite)
