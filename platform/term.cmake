# Terminal backends (curses, headless, line) and the exit clean-up list.
add_library(tq_platform_cleanup STATIC ${CMAKE_CURRENT_LIST_DIR}/cleanup.cpp)

set(CURSES_NEED_WIDE TRUE)
find_package(Curses REQUIRED)

add_library(tq_platform_term STATIC
  ${CMAKE_CURRENT_LIST_DIR}/term.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_headless.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/term_curses.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cpp)
target_include_directories(tq_platform_term PRIVATE ${CURSES_INCLUDE_DIRS})
target_compile_options(tq_platform_term PRIVATE ${CURSES_CFLAGS})
target_link_libraries(tq_platform_term PUBLIC tq_platform_cleanup PRIVATE ${CURSES_LIBRARIES})
