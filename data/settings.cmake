# The settings file reader, part of tq_data.
target_sources(tq_data PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settings.cpp)
target_link_libraries(tq_data PUBLIC tq_platform_sys)
