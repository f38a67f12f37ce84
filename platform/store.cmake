# tq_platform_store: files replaced atomically (temporary file, flush, rename).
add_library(tq_platform_store STATIC ${CMAKE_CURRENT_LIST_DIR}/store.cpp)
target_link_libraries(tq_platform_store PUBLIC tq_platform_cleanup)
