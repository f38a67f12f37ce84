tq_test(screen_window_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/window_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_message_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/message_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/line_mode_test.cpp
  LIBS tq_screen
  LABELS screen)
