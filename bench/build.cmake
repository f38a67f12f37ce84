# Builder throughput: a full 74-channel personality built, and built then
# converted back (images per second = items_per_second).
add_executable(bench_build ${CMAKE_CURRENT_LIST_DIR}/build_bench.cpp)
target_link_libraries(bench_build PRIVATE tq_writer tq_reader benchmark::benchmark_main)
