tq_test(screen_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/line_mode_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_cleanup_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cleanup_test.cpp
  LIBS tq_platform_cleanup
  LABELS screen)
tq_test(screen_cp437_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cp437_test.cpp
  LIBS tq_platform_term
  LABELS screen)

# The real terminal, through tmux.
add_executable(screen_demo ${CMAKE_CURRENT_LIST_DIR}/screen_demo.cpp)
target_link_libraries(screen_demo PRIVATE tq_screen)
tq_test(screen_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cpp
  LIBS tq_screen tq_test_support
  LABELS tmux)
add_dependencies(screen_tmux_test screen_demo)
target_compile_definitions(screen_tmux_test PRIVATE
  SCREEN_DEMO="$<TARGET_FILE:screen_demo>")
