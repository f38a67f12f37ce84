# Windows, keys, message boxes and key bar: the part of tq_screen that the
# reader and writer programs use as well.
target_sources(tq_screen PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/window.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/progress.cpp)
target_link_libraries(tq_screen PUBLIC tq_platform_term tq_platform_sys)
