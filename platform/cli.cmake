# tq_platform_cli: getopt_long conventions, the version line, exit statuses.
add_library(tq_platform_cli STATIC ${CMAKE_CURRENT_LIST_DIR}/cli.cpp)
target_link_libraries(tq_platform_cli PUBLIC tq_platform_ports)
target_compile_definitions(tq_platform_cli PRIVATE TQ_VERSION="${PROJECT_VERSION}")

# tq_platform_ports: the serial devices of the system, for finding the cable.
add_library(tq_platform_ports STATIC ${CMAKE_CURRENT_LIST_DIR}/ports.cpp)
target_link_libraries(tq_platform_ports PUBLIC tq_platform_serial)
