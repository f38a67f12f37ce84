# transfer_read against radsim, paced and unpaced.
add_executable(link_bench ${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp)
target_link_libraries(link_bench PRIVATE tq_link tq_sim benchmark::benchmark_main)
target_compile_definitions(link_bench PRIVATE TQ_RADSIM_PATH="$<TARGET_FILE:radsim>")
add_dependencies(link_bench radsim)
