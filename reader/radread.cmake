# radread: the reader program.
tq_program(radread
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/radread.cpp
  LIBS tq_backup tq_reader tq_platform_store tq_link tq_screen tq_data tq_platform_cleanup
       tq_platform_cli tq_platform_ports)
