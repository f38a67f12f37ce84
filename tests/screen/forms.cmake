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

# screen/keys.h included after <curses.h>: the test compiles only while the
# key names stay clear of the ones curses defines.
set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)
tq_test(screen_keys_curses_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/keys_curses_test.cpp
  LABELS screen)
target_include_directories(screen_keys_curses_test PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_options(screen_keys_curses_test PRIVATE ${CURSES_CFLAGS})
