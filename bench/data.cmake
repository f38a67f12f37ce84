add_executable(bench_data ${CMAKE_CURRENT_LIST_DIR}/data_bench.cpp)
target_link_libraries(bench_data PRIVATE tq_report tq_examples benchmark::benchmark_main)
