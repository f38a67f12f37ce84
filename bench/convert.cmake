add_executable(bench_convert ${CMAKE_CURRENT_LIST_DIR}/convert_bench.cpp)
target_link_libraries(bench_convert PRIVATE tq_reader benchmark::benchmark_main)
