# radread against the simulated radio on a pseudo-terminal.
tq_test(e2e_read_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_test.cpp
  LIBS tq_sim tq_data tq_test_sim
  LABELS e2e)
add_dependencies(e2e_read_test radread)

tq_test(e2e_read_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/read_tmux_test.cpp
  LIBS tq_sim tq_test_support
  LABELS tmux)
add_dependencies(e2e_read_tmux_test radread)
