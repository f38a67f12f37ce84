# radread: the reader program; the atomic store is its own.
tq_program(radread
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/radread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  LIBS tq_reader tq_link tq_screen tq_data tq_platform_cleanup)
