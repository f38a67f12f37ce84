# The programs against a radio or a port that fails (radsim's fault options).
tq_test(e2e_fault_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/fault_read_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_write_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fault_sim_test.cpp
  LIBS tq_test_sim tq_data
  LABELS e2e)
add_dependencies(e2e_fault_test radread radwrite)

# Each radmaint service screen on the headless screen against the same faults.
if(TARGET tq_maint)
  tq_test(e2e_fault_maint_test
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/fault_maint_test.cpp
      ${CMAKE_SOURCE_DIR}/tests/maint/recon_fixture.cpp
    LIBS tq_maint tq_test_sim
    LABELS e2e)
endif()
