tq_test(screen_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_field_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/field_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_help_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_test.cpp
  LIBS tq_screen
  LABELS screen)
tq_test(screen_help_files_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/help_files_test.cpp
  LIBS tq_screen
  LABELS screen)
add_dependencies(screen_help_files_test tq_help)
target_compile_definitions(screen_help_files_test PRIVATE FORMS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
