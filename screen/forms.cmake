# Form engine, field editor and help viewer: the part of tq_screen that only
# radmaint uses.
target_sources(tq_screen PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field.cpp
  ${CMAKE_CURRENT_LIST_DIR}/help.cpp)
target_link_libraries(tq_screen PUBLIC tq_platform_sys)
