# The serial device list over a sysfs and /dev of the test's own.
tq_test(platform_ports_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ports_test.cpp
  LIBS tq_platform_ports tq_test_support
  LABELS platform)
