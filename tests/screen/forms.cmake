tq_test(screen_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_field_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/field_test.cpp
  LIBS tq_screen
  LABELS screen)
