# tq_platform_serial: serial devices through termios.
add_library(tq_platform_serial STATIC
  ${CMAKE_CURRENT_LIST_DIR}/serial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serial_baud.cpp)
target_link_libraries(tq_platform_serial PUBLIC tq_platform_sys)
