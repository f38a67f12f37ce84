tq_test(link_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/peer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/comm_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/transfer_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/notice_lines.cpp
  LIBS tq_link tq_sim tq_screen
  LABELS link)

# The link alone: no screen library in the program.
tq_test(link_notice_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notice_test.cpp
  LIBS tq_link tq_sim
  LABELS link)

tq_test(settings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_test.cpp
  LIBS tq_data
  LABELS link)
