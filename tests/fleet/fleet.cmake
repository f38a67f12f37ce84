# The fleet: its assignment table, and radfleet against several simulated
# radios at once.
tq_test(fleet_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/table_test.cpp
  LIBS tq_fleet tq_text tq_data
  LABELS fleet)

tq_test(e2e_fleet_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fleet_test.cpp
  LIBS tq_fleet tq_writer tq_text tq_data tq_sim tq_test_sim
  LABELS fleet e2e)
add_dependencies(e2e_fleet_test radfleet radhistory)

tq_test(fleet_view_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/view_test.cpp
  LIBS tq_fleet tq_screen
  LABELS fleet screen)

# The live table on a real terminal (tmux), against radsim paced; skips without tmux.
tq_test(fleet_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fleet_tmux_test.cpp
  LIBS tq_test_support
  LABELS fleet tmux)
add_dependencies(fleet_tmux_test radfleet radsim)
