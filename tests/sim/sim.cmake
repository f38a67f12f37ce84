tq_test(sim_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/radio_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/radsim_test.cpp
  LIBS tq_sim tq_link tq_screen
  LABELS sim)
