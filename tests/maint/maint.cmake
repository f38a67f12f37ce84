tq_test(maint_screens_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tracking_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/initialize_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/calibration_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/write_failure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/texts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keep_test.cpp
  LIBS tq_maint tq_sim tq_test_support
  LABELS maint)
add_dependencies(maint_screens_test radwrite)

tq_test(maint_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cpp
  LIBS Threads::Threads tq_test_support
  LABELS maint)
add_dependencies(maint_tmux_test radmaint radsim)
