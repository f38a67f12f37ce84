# Signals in the middle of a transfer, each interactive program on a real
# terminal (tmux); skips without tmux.
tq_test(e2e_signal_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/signal_test.cpp
  LIBS tq_test_sim tq_data
  LABELS tmux)
add_dependencies(e2e_signal_test radread radwrite radmaint)
