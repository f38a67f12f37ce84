# The Reconfigure screen, part of tq_maint.
target_sources(tq_maint PRIVATE ${CMAKE_CURRENT_LIST_DIR}/reconfigure.cpp)
